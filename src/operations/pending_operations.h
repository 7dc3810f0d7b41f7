// Deleting and moving files now or at the next restart, cleaning the system's list of pending
// operations of entries that concern files a run has just written or deleted, and the
// uninstaller's removal of its own program file once it has ended.
#pragma once

#include <cstdint>

#include "core/hash_table.h"
#include "core/string.h"
#include "platform/system_errors.h"

namespace halvorn {

enum DeleteFileFlags : uint32_t {
    DeleteNow = 0x00,  // at once, a read-only attribute cleared first
    DeleteKeepAttributes = 0x01,
    DeleteAtRestart = 0x02,
    DeleteRetryAtRestart = 0x10,
    DeleteToRecycleBin = 0x80,
};

enum MoveFileFlags : uint32_t {
    MoveReplaceOnly = 0x01,
    MoveNoReplace = 0x02,
    MoveCreateTargetFolder = 0x04,
    MoveAtRestart = 0x08,
    MoveRefuseReadOnlyTarget = 0x40,
    MoveTargetIsFolder = 0x80,
    MoveCopyThenDelete = 0x100,
};

// The system's code for a busy resource, left as the last error by a move scheduled for restart.
constexpr uint32_t kScheduledForRestart = platform::ErrorBusy;

bool deleteFile(const String& path, uint32_t flags);
bool moveFile(const String& source, uint32_t flags, const String& target);
// Adds "target=source" at the top of the "[rename]" section of wininit.ini.
bool scheduleRenameAtRestart(const String& target, const String& source);
// Withdraws pending deletions and moves whose file is in `paths` (lower-cased); with `log`, one
// line per inspected pair.
void removePendingOperations(const HashTable<String, bool>& paths, String* log);

enum RemoveSelfResult : int { RemoveSelfStarted = 0, RemoveSelfNotWritten = 1, RemoveSelfNotStarted = 2 };
// Leaves a batch behind that deletes the running program once it has ended, then the uninstall
// folder and the installation folder when they are empty, then itself. The batch is a new file
// with a name of its own in the user's temporary folder, and runs there in a minimised console.
int removeSelf(const String& installFolder, const String& uninstallSubdir);

}  // namespace halvorn
