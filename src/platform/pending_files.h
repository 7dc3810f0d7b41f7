// The system calls behind deleting and moving files later: the delayed move of the NT family
// (looked up at run time, since older systems lack it) and the shell's deletion to the recycle bin.
#pragma once

#include <cstdint>

namespace halvorn::platform {

// Flags of the delayed move, with the system's values.
enum DelayedMoveFlags : uint32_t {
    MoveReplaceExisting = 0x1,
    MoveDelayUntilReboot = 0x4,
};

// Whether the system has the delayed move at all.
bool delayedMoveAvailable();
// The system's extended move; a null target deletes the source. False with the system error as
// the last error, ErrorNotImplemented when the function is missing.
bool moveFileEx(const char* source, const char* target, uint32_t flags);

// Deletes a file through the shell's file operation so that it goes to the recycle bin: silently,
// without confirmation or error display. The shell's result: 0 on success; -1 when the shell's
// function is missing.
int recycleFile(const char* path);

}  // namespace halvorn::platform
