// Delayed moves and the recycle bin over the system's kernel and shell functions.
#include "platform/pending_files.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "platform/library.h"

namespace halvorn::platform {
namespace {

using MoveFileExFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);
using FileOperationFn = int(WINAPI*)(LPSHFILEOPSTRUCTA);

constexpr UINT kShellDelete = FO_DELETE;  // 3
// Allow undo, silent, no confirmation, no error display: 0x454.
constexpr FILEOP_FLAGS kRecycleFlags = FOF_ALLOWUNDO | FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
static_assert(kShellDelete == 3 && kRecycleFlags == 0x454);

MoveFileExFn moveFileExFunction() {
    static const auto function =
        reinterpret_cast<MoveFileExFn>(systemFunction("kernel32.dll", "MoveFileExA"));
    return function;
}

}  // namespace

bool delayedMoveAvailable() {
    return moveFileExFunction() != nullptr;
}

bool moveFileEx(const char* source, const char* target, uint32_t flags) {
    const MoveFileExFn move = moveFileExFunction();
    if (!move) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    return move(source, target, flags) != 0;
}

int recycleFile(const char* path) {
    const auto operation =
        reinterpret_cast<FileOperationFn>(systemFunction("shell32.dll", "SHFileOperationA"));
    if (!operation) return -1;
    // The shell takes a list of names, each ended by a zero and the list by a second one.
    const size_t length = std::strlen(path);
    std::vector<char> names(length + 2, '\0');
    std::memcpy(names.data(), path, length);
    SHFILEOPSTRUCTA request{};
    request.wFunc = kShellDelete;
    request.pFrom = names.data();
    request.fFlags = kRecycleFlags;
    return operation(&request);
}

}  // namespace halvorn::platform
