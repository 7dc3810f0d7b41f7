// Enumerating top-level windows and closing them the way a user would.
#include "platform/top_windows.h"

#include <windows.h>

namespace halvorn::platform {
namespace {

BOOL CALLBACK collectWindow(HWND window, LPARAM context) {
    auto* windows = reinterpret_cast<std::vector<TopWindow>*>(context);
    TopWindow entry;
    entry.handle = window;
    char className[256] = {};
    if (GetClassNameA(window, className, 255) > 0) entry.className = className;
    const int length = GetWindowTextLengthA(window);
    if (length > 0) {
        String title;
        title.resize(length + 1);
        const int read = GetWindowTextA(window, title.mutableData(), length + 1);
        title.truncateAt(read > 0 ? read : 0);
        entry.title = title;
    }
    windows->push_back(std::move(entry));
    return TRUE;
}

}  // namespace

std::vector<TopWindow> topLevelWindows() {
    std::vector<TopWindow> windows;
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

void bringToFrontAndClose(void* handle) {
    HWND window = static_cast<HWND>(handle);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(window);
    PostMessageA(window, WM_CLOSE, 0, 0);
}

}  // namespace halvorn::platform
