// The pure side of the file phase: the destination of an entry given the folders, the shared-file
// markers, the space the files take on a drive, the progress values and the volume question.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/string.h"
#include "format/archive.h"

namespace halvorn {

// The folders an entry can go to, without trailing backslashes.
struct DestinationFolders {
    String installDir;
    String sharedFolder;
    String uninstallFolder;  // installation directory joined with UninstallSubdir
    String fontsFolder;
    String systemDir;
};

struct EntryDestination {
    String path;
    // The folder came from the installation directory or from the entry's target: the file
    // phase creates the destination's folder and may record it for the uninstaller.
    bool fromInstallDirOrTarget = false;
};

// The destination of `entry`. A target that is a bare file name renames the entry (`entry.name`
// takes it and the target is cleared). `expand` replaces the installer variables of the target.
// Returns 0 or code 110 for a kind that is not one of 0, 1, 4 to 9.
int entryDestination(ArchiveEntry& entry, const DestinationFolders& folders,
                     const std::function<void(String&)>& expand, EntryDestination& out);

// The uninstaller's marker of a shared file (kinds 1, 6, 7, 8): blank for a permanent file or kind
// 6, "^" for a COM server, 0xA9 for a type library, none for the shared folder. False for the
// kinds that are not shared files.
bool sharedFileEntry(const ArchiveEntry& entry, const String& destination, String& out);

// The space the files take on a drive with `clusterSize` bytes per cluster (below 2: unknown,
// the sizes count as they are).
uint64_t clusterRoundedSpace(const std::vector<int32_t>& fileSizes, int64_t clusterSize);

// Progress before volume file n: 3 + loaded * 17 / length.
int volumeProgress(int64_t loaded, int64_t archiveLength);
// Progress before entry `index`: 28 + index * 62 / count.
int entryProgress(int32_t index, int32_t count);

// The question for a missing or wrong volume file: `insertDisk` (language string 26) filled with
// the volume number and the drive letter (none when 0), after `wrongDisk` (language string 30)
// and an empty line once the attempt counter is above 1.
String volumeQuestion(const String& insertDisk, const String& wrongDisk, int volume, char drive,
                      int attempts);

}  // namespace halvorn
