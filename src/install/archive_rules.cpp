/*
 * Decides where an archive entry is written, how a shared file is marked for the uninstaller, and
 * how space, progress and the volume question are worked out. Everything comes from the arguments
 * and no state is kept between calls. The one input that gets changed is the entry itself, whose
 * name and target can be rewritten while its destination is resolved.
 */
#include "install/archive_rules.h"

#include "core/message_format.h"
#include "core/path.h"
#include "format/registration.h"

namespace halvorn {

// A bad kind is refused before `entry` or `out` is touched. After that the first match wins: a
// target with a folder part, then the uninstall flag, then the kind.
int entryDestination(ArchiveEntry& entry, const DestinationFolders& folders,
                     const std::function<void(String&)>& expand, EntryDestination& out) {
    if (!destinationKindValid(entry.kind)) return kCodeBadDestinationKind;
    const auto kind = static_cast<DestinationKind>(entry.kind);
    // This test sees the target before its variables are expanded, so a target without a backslash
    // is taken as a name even if it holds a variable.
    if (!entry.target.empty() && entry.target.find('\\') < 0) {
        entry.name = entry.target;
        entry.target.clear();
    }
    out.fromInstallDirOrTarget = false;
    if (!entry.target.empty()) {
        String path = entry.target;
        if (expand) expand(path);
        // A variable whose value ends in a backslash, followed by the target's own backslash,
        // leaves two at the end; one is dropped.
        if (path.endsWith("\\\\")) path.removeLast(1);
        resolveRelative(path,
                        kind == DestinationKind::SharedDirFile ? folders.sharedFolder : folders.installDir);
        // A trailing backslash means the target names a folder. With the name "sub\a.txt" only
        // "a.txt" is appended.
        if (path.endsWith("\\")) path.append(fileNamePart(entry.name));
        out.path = path;
        out.fromInstallDirOrTarget = true;
        return 0;
    }
    if (entry.flags & kEntryToUninstallDir) {
        out.path = join(folders.uninstallFolder, entry.name);
        return 0;
    }
    switch (kind) {
        case DestinationKind::InstallDirFile:
        case DestinationKind::StartupProgram:
        case DestinationKind::InstallDirIfNewer:
            out.path = join(folders.installDir, entry.name);
            out.fromInstallDirOrTarget = true;
            break;
        case DestinationKind::SharedDirFile:
            out.path = join(folders.sharedFolder, entry.name);
            break;
        case DestinationKind::Font:
            out.path = join(folders.fontsFolder, entry.name);
            break;
        default:  // the system file kinds 6, 7 and 8
            out.path = join(folders.systemDir, entry.name);
            break;
    }
    return 0;
}

bool sharedFileEntry(const ArchiveEntry& entry, const String& destination, String& out) {
    const auto kind = static_cast<DestinationKind>(entry.kind);
    if (kind != DestinationKind::SharedDirFile && kind != DestinationKind::SystemFile &&
        kind != DestinationKind::SystemComServer && kind != DestinationKind::SystemTypeLibrary)
        return false;
    out = destination;
    // The permanent flag is tested first, so a permanent COM server or type library gets the kept
    // mark and not the mark of its kind.
    if ((entry.flags & kEntryPermanent) || kind == DestinationKind::SystemFile)
        out.appendChar(kKeptMark);
    else if (kind == DestinationKind::SystemComServer)
        out.appendChar(kSelfRegisteringMark);
    else if (kind == DestinationKind::SystemTypeLibrary)
        out.appendChar(kTypeLibraryMark);
    return true;
}

uint64_t clusterRoundedSpace(const std::vector<int32_t>& fileSizes, int64_t clusterSize) {
    uint64_t total = 0;
    for (int32_t size : fileSizes) {
        int64_t counted = size;
        // With clusters of 4096, a size of 5000 leaves 904 over and gains 3192, giving 8192. Exact
        // multiples and empty files add nothing extra.
        if (clusterSize >= 2 && counted % clusterSize != 0) counted += clusterSize - counted % clusterSize;
        total += static_cast<uint64_t>(counted);
    }
    return total;
}

int volumeProgress(int64_t loaded, int64_t archiveLength) {
    // Half loaded gives 3 + 8 = 11 and fully loaded gives 20. A length of zero would divide by
    // zero, hence the fixed 3.
    return archiveLength > 0 ? static_cast<int>(3 + loaded * 17 / archiveLength) : 3;
}

int entryProgress(int32_t index, int32_t count) {
    // Widened before the multiplication, since a large index times 62 would overflow 32 bits.
    // Entry 5 of 10 gives 28 + 31 = 59.
    return count > 0 ? static_cast<int>(28 + static_cast<int64_t>(index) * 62 / count) : 28;
}

String volumeQuestion(const String& insertDisk, const String& wrongDisk, int volume, char drive,
                      int attempts) {
    String text;
    if (attempts > 1) text.append(wrongDisk).append("\r\n\r\n");
    text.append(fillMessage(insertDisk, {String::fromInt(volume), drive ? String(&drive, 1) : String()}));
    return text;
}

}  // namespace halvorn
