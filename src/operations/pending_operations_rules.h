// The text side of the pending file operations: the system's list of pending renames as pairs,
// the "[rename]" lines of wininit.ini, and the batch that removes the uninstaller once it has
// ended. No system calls; pending_operations.cpp reads and writes what these decide.
#pragma once

#include <cstdint>
#include <vector>

#include "core/hash_table.h"
#include "core/string.h"

namespace halvorn {

// The items of a multi-text value from its raw bytes. Unlike an ordinary multi-text read, empty
// items inside the list are kept: in the list of pending renames an empty item is the target of
// a pending deletion, and everything after it belongs to the list too. The list ends with the
// data or at its closing zero byte (the empty item after the last one).
std::vector<String> splitPendingRenames(const String& raw);

// A path of the pending-rename list as compared: the system's "\??\" prefix and a target's "!"
// (every leading backslash, question mark and exclamation mark) removed.
String pendingRenamePath(const String& item);

// What cleaning the list of pending renames comes to.
struct PendingCleanup {
    std::vector<String> remaining;      // the pairs that stay, in order
    std::vector<String> sourcesToDrop;  // sources of withdrawn moves, for the recycle bin
    int removedPairs = 0;
};

// Withdraws every pending deletion whose file is in `paths` (ASCII lower-cased paths; an empty
// path is withdrawn too) and every pending move whose target is in `paths`. An odd list is made
// even with an empty target first. With `log`, a line break and then one line per pair.
PendingCleanup cleanPendingRenames(std::vector<String> items, const HashTable<String, bool>& paths,
                                   String* log);

// The text of wininit.ini with "target=source" as the first line of its "[rename]" section;
// the section is added at the end when the text has none.
String withRenameLine(const String& iniText, const String& target, const String& source);

// How often the self-removal batch tries to delete the program, about a second apart.
constexpr int kSelfRemovalTries = 60;

// The batch that waits (a bounded time) for the program file to go, removes the uninstall folder (when there
// is an uninstall subfolder) and the installation folder when they are empty, and deletes itself.
String selfRemovalBatchText(const String& programPath, const String& installFolder,
                            const String& uninstallSubdir, const String& batchPath);

// The command interpreter's command line for that batch; the batch path is quoted so that paths
// with blanks work whatever rule the interpreter applies to the quotes after "/c".
String selfRemovalCommandLine(const String& interpreter, const String& batchPath);

// A name for the batch in the temporary folder, different for each `seed`.
String selfRemovalBatchName(uint32_t seed);

}  // namespace halvorn
