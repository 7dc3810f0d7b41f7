// The shell's folder paths and change notifications.
#include "platform/folders.h"

#include <windows.h>

#include "platform/library.h"

namespace halvorn::platform {

// Calls two shell32 functions through pointers looked up on each call, so a missing function
// yields false instead of keeping the program from starting.
bool shellFolderPath(int folderNumber, String& out) {
    using GetPathFn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
    auto getPath = reinterpret_cast<GetPathFn>(systemFunction("shell32.dll", "SHGetSpecialFolderPathA"));
    if (!getPath) return false;
    char buffer[MAX_PATH + 1] = {};
    // An empty path counts as failure too, and `out` then keeps its old value.
    if (!getPath(nullptr, buffer, folderNumber, FALSE) || buffer[0] == '\0') return false;
    out = buffer;
    return true;
}

bool shellChangeNotify(uint32_t event, const char* path) {
    using NotifyFn = void(WINAPI*)(LONG, UINT, LPCVOID, LPCVOID);
    auto notify = reinterpret_cast<NotifyFn>(systemFunction("shell32.dll", "SHChangeNotify"));
    if (!notify) return false;
    constexpr UINT kItemIsPathA = 0x0001;  // SHCNF_PATHA
    // A null path goes with flag 0, for events that name no item.
    notify(static_cast<LONG>(event), path ? kItemIsPathA : 0u, path, nullptr);
    return true;
}

}  // namespace halvorn::platform
