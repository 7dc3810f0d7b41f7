// Confining the records of Uninstall.DAT to the installation's folders.
#include "uninstall/path_confinement_rules.h"

#include <cstring>

namespace halvorn {
namespace {

bool isReservedChar(char c) {
    // Without the cast, bytes from 0x80 up could be negative and count as control characters,
    // which would refuse names with accented letters.
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || std::strchr("<>:\"|?*", c) != nullptr;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$ and CONOUT$ name devices in every folder, also with an
// extension ("nul.txt") and with blanks before it.
bool isDeviceName(const String& name) {
    // Only the part before the first point counts, without blanks at its end: "aux .tar.gz" is cut
    // to "aux " and compared as "AUX".
    String base = name;
    const int32_t dot = base.find('.');
    if (dot >= 0) base.truncateAt(dot);
    base.trimRight();
    base.toUpper();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (base == device) return true;
    // The length test limits this to one digit: "COM1" is a device, "COM0" and "COM10" are
    // ordinary names.
    return base.length() == 4 && (base.startsWith("COM") || base.startsWith("LPT")) && base[3] >= '1' &&
           base[3] <= '9';
}

// Checks the names after the root ("X:\" or "\\server\share\").
PathRefusal checkNames(const String& names) {
    // Nothing after the root means the path is the root itself, which is well formed. Whether it
    // may be touched is decided by the confine functions.
    if (names.empty()) return PathRefusal::None;
    for (const String& name : names.split("\\")) {
        // The order counts: an empty name must leave before its last character is read, and ".."
        // must be caught before the test for a trailing point would report it as a bad character.
        if (name.empty()) return PathRefusal::Relative;
        if (name == "." || name == "..") return PathRefusal::DotComponent;
        for (int32_t i = 0; i < name.length(); ++i)
            if (isReservedChar(name[i])) return PathRefusal::BadCharacter;
        // The system drops trailing points and blanks, so such a name means another one.
        const char last = name[name.length() - 1];
        if (last == '.' || last == ' ') return PathRefusal::BadCharacter;
        if (isDeviceName(name)) return PathRefusal::DeviceName;
    }
    return PathRefusal::None;
}

// Strictly below, for two normalised paths. With root "C:\App", "C:\App\x" is below, but
// "C:\App2\x" is not, as the character after the root must be a backslash. The root itself is not
// below itself.
bool isBelow(const String& path, const String& root) {
    return path.length() > root.length() + 1 && path[root.length()] == '\\' &&
           path.startsWithNoCase(root.c_str(), root.length());
}

}  // namespace

const char* pathRefusalText(PathRefusal refusal) {
    switch (refusal) {
        case PathRefusal::None:
            return "accepted";
        case PathRefusal::Empty:
            return "empty path";
        case PathRefusal::Relative:
            return "not an absolute path";
        case PathRefusal::DevicePrefix:
            return "device path";
        case PathRefusal::Nul:
            return "NUL in the path";
        case PathRefusal::DotComponent:
            return "\".\" or \"..\" in the path";
        case PathRefusal::BadCharacter:
            return "a name Windows does not allow";
        case PathRefusal::DeviceName:
            return "device name";
        case PathRefusal::OutsideRoots:
            return "outside the installation's folders";
        case PathRefusal::IsRoot:
            return "one of the installation's own folders";
        case PathRefusal::UnknownClassKey:
            return "class key no association names";
    }
    // Reached only by a value that is none of the cases above.
    return "refused";
}

// Brings a stored path into the one form the comparisons with the roots rely on, and refuses what
// has no such form. The path is rewritten in place, and may already be changed when it is refused.
PathRefusal normaliseStoredPath(String& path) {
    if (path.empty()) return PathRefusal::Empty;
    // Windows calls end a path at the first NUL, so the path checked here would not be the path
    // used.
    if (path.find('\0') >= 0) return PathRefusal::Nul;
    // Must come before the prefix tests, so that "//?/" is recognised as well.
    path.replaceChar('/', '\\');
    if (path.startsWith("\\\\?\\") || path.startsWith("\\\\.\\")) return PathRefusal::DevicePrefix;
    const bool unc = path.startsWith("\\\\");
    // Repeated backslashes collapse (after the two of a UNC name): the system reads them as one.
    String collapsed = unc ? String("\\\\") : String();
    for (int32_t i = unc ? 2 : 0; i < path.length(); ++i)
        if (path[i] != '\\' || collapsed.empty() || collapsed[collapsed.length() - 1] != '\\')
            collapsed.appendChar(path[i]);
    path = collapsed;
    // A bare "C:\" keeps its backslash, since "C:" alone means the drive's current folder.
    // "C:\App\" becomes "C:\App", the form in which roots are compared.
    if (path.length() > 3 || unc) path.removeTrailing('\\');

    String names;
    if (unc) {
        // "\\server\share" is the root; both must be plain names.
        const std::vector<String> parts = path.substr(2).split("\\");
        if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) return PathRefusal::Relative;
        for (int32_t i = 0; i < 2; ++i)
            if (const PathRefusal r = checkNames(parts[static_cast<size_t>(i)]); r != PathRefusal::None)
                return r;
        // For "\\srv\data\App\x.txt" the root is 2 + 3 + 1 + 4 = 10 characters long, and the names
        // start one after its backslash, at 11: "App\x.txt".
        const int32_t rootLength = 2 + parts[0].length() + 1 + parts[1].length();
        names = path.substr(rootLength + 1);
    } else {
        // Clearing bit 0x20 turns a small letter into its capital. The backslash after the colon
        // is required: "C:App" depends on the drive's current folder and is refused as relative.
        const char letter = static_cast<char>(path[0] & ~0x20);
        if (!(letter >= 'A' && letter <= 'Z') || path[1] != ':' || path[2] != '\\')
            return PathRefusal::Relative;
        names = path.substr(3);
    }
    return checkNames(names);
}

void ConfinementRoots::add(String folder) {
    // A folder that cannot be normalised, or a bare drive such as "C:\", is dropped without a
    // report. Records below it then count as outside the roots.
    if (normaliseStoredPath(folder) != PathRefusal::None || folder.length() <= 3) return;
    folders_.push_back(folder);
}

// Expects a normalised path. The first matching folder in the order of adding wins, and the
// pointer is good only until the next add, which may move the vector's strings.
const String* ConfinementRoots::holderOf(const String& path) const {
    for (const String& root : folders_)
        if (isBelow(path, root)) return &root;
    return nullptr;
}

bool ConfinementRoots::isRoot(const String& path) const {
    for (const String& root : folders_)
        if (path.compareNoCase(root.c_str()) == 0) return true;
    return false;
}

PathRefusal confineFileRecord(String& path, const ConfinementRoots& roots) {
    if (const PathRefusal r = normaliseStoredPath(path); r != PathRefusal::None) return r;
    // A shortcut is accepted by its extension wherever it lies, but only after its path has passed
    // normalising.
    if (roots.holderOf(path) || path.endsWithNoCase(".lnk")) return PathRefusal::None;
    // Refused either way; the distinction only gives the more exact reason.
    return roots.isRoot(path) ? PathRefusal::IsRoot : PathRefusal::OutsideRoots;
}

PathRefusal confineFolderRecord(String& path, const ConfinementRoots& roots) {
    if (const PathRefusal r = normaliseStoredPath(path); r != PathRefusal::None) return r;
    // Asked before holderOf because roots may nest: with "C:\App" and "C:\App\Data" both added,
    // the second lies below the first and would otherwise be accepted. Folders get no exception
    // for ".lnk".
    if (roots.isRoot(path)) return PathRefusal::IsRoot;
    return roots.holderOf(path) ? PathRefusal::None : PathRefusal::OutsideRoots;
}

// The key must equal an association's extension or file type as a whole, ignoring case. With the
// extension ".abc", the key ".ABC" passes and ".abc\shell" does not.
PathRefusal confineClassKey(const String& key, const std::vector<FileAssociation>& associations) {
    if (key.empty()) return PathRefusal::Empty;
    if (key.find('\0') >= 0) return PathRefusal::Nul;
    for (const FileAssociation& a : associations)
        if ((!a.extension.empty() && key.compareNoCase(a.extension.c_str()) == 0) ||
            (!a.fileType.empty() && key.compareNoCase(a.fileType.c_str()) == 0))
            return PathRefusal::None;
    return PathRefusal::UnknownClassKey;
}

}  // namespace halvorn
