/*
 * Builds and takes apart the texts an installation keeps in the registry; it works on strings
 * alone and makes no registry calls. Shared-file entries are cut one at a time from the front of
 * the text by takeSharedFileEntry, and the list functions repeat that until it refuses. One of
 * them uses up its own copy, the other shortens the caller's text. Marker removal is shared by the
 * parser and withoutSharedFileMarker, so both arrive at the same path for an entry.
 */
#include "format/registration.h"

namespace halvorn {
namespace {

// Takes the markers off in the order the installer's single marker is looked for.
String stripMarker(String path, SharedFileEntry* marks) {
    // The order decides the result: a path ending in a blank and then "^" loses both, while one
    // ending in "^" and then a blank loses only the blank, because the test for "^" is already
    // past.
    const bool selfRegistering = path.removeTrailing(kSelfRegisteringMark);
    const bool kept = path.removeTrailing(kKeptMark);
    const bool typeLibrary = path.removeTrailing(kTypeLibraryMark);
    if (marks) {
        marks->selfRegistering = selfRegistering;
        marks->kept = kept;
        marks->typeLibrary = typeLibrary;
    }
    return path;
}

}  // namespace

bool takeSharedFileEntry(String& text, SharedFileEntry& out) {
    if (text.empty() || text[0] != '"') return false;
    SharedFileEntry entry;
    entry.path = stripMarker(text.takeQuotedAtom('"', 0), &entry);
    if (entry.path.empty()) return false;
    text.removeLeading(';');
    // `out` is assigned only here, so a refused entry leaves the caller's earlier value in place.
    out = std::move(entry);
    return true;
}

std::vector<SharedFileEntry> parseSharedFiles(String text) {
    std::vector<SharedFileEntry> entries;
    SharedFileEntry entry;
    while (takeSharedFileEntry(text, entry)) entries.push_back(entry);
    return entries;
}

std::vector<String> takeSharedFileNames(String& text) {
    std::vector<String> names;
    SharedFileEntry entry;
    while (takeSharedFileEntry(text, entry)) names.push_back(entry.path);
    return names;
}

String withoutSharedFileMarker(String entry) {
    return stripMarker(std::move(entry), nullptr);
}

void appendSharedFilesEntry(String& text, const String& entry) {
    if (!text.empty()) text.appendChar(';');
    String quoted = entry;
    quoted.replaceText("\"", "\"\"");
    text.appendChar('"').append(quoted).appendChar('"');
}

void appendProductFont(String& text, const String& displayName, const String& fileName) {
    for (const String* part : {&displayName, &fileName}) {
        String quoted = *part;
        quoted.replaceText("\"", "\"\"");
        text.appendChar('"').append(quoted).append("\" ");
    }
}

String associationBackupName(const String& productName) {
    String name;
    for (int32_t i = 0; i < productName.length(); ++i) {
        const char c = productName[i];
        if (c != '\\' && c != '\r' && c != '\n' && c != '\t') name.appendChar(c);
    }
    return name + " Backup";
}

String installDirValuePath(const String& text) {
    static constexpr const char* kRootNames[] = {"HKLM", "HKCU", "HKCR", "HKU", "HKCC", "HKDD"};
    String path = text.startsWith("\\") ? text : String("\\") + text;
    for (const char* root : kRootNames) {
        // The closing backslash makes the root name match as a whole, so "\HKLMX\Key\Value" is not
        // taken for HKLM. The last backslash must then lie beyond this prefix: "\HKLM\Key\Value"
        // is returned, "\HKLM\Key" gives "".
        const String prefix = String("\\") + root + "\\";
        if (!path.startsWithNoCase(prefix.c_str())) continue;
        // A key below the root; the value name after the last backslash ("" is the default value).
        return path.findLast('\\') > prefix.length() ? path : String();
    }
    return String();
}

}  // namespace halvorn
