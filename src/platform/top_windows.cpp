// Enumerating top-level windows and closing them the way a user would.
#include "platform/top_windows.h"

#include <windows.h>

namespace halvorn::platform {
namespace {

// Reads what windows show of themselves and acts on them by message, with window handles passed in
// and out as void*. The two enumeration callbacks receive the caller's vector through their LPARAM
// and append one entry per window, so it only has to live until the enumerating call returns. They
// and the single-window query share two text helpers, which give an empty string when nothing can
// be read. Button presses and close requests are posted, so those calls return before the target
// has acted.
String classOf(HWND window) {
    char className[256] = {};
    return GetClassNameA(window, className, 255) > 0 ? String(className) : String();
}

String textOf(HWND window) {
    const int length = GetWindowTextLengthA(window);
    if (length <= 0) return String();
    String text;
    // One character more than the text, for the null GetWindowTextA writes: 5 characters need 6.
    // The reported length can be larger than what is copied, so the count actually read decides
    // the final length.
    text.resize(length + 1);
    const int read = GetWindowTextA(window, text.mutableData(), length + 1);
    text.truncateAt(read > 0 ? read : 0);
    return text;
}

BOOL CALLBACK collectWindow(HWND window, LPARAM context) {
    auto* windows = reinterpret_cast<std::vector<TopWindow>*>(context);
    TopWindow entry;
    entry.handle = window;
    entry.className = classOf(window);
    entry.title = textOf(window);
    windows->push_back(std::move(entry));
    return TRUE;
}

BOOL CALLBACK collectChild(HWND child, LPARAM context) {
    auto* children = reinterpret_cast<std::vector<ChildControl>*>(context);
    children->push_back(ChildControl{GetDlgCtrlID(child), classOf(child), textOf(child),
                                     IsWindowEnabled(child) != FALSE, IsWindowVisible(child) != FALSE});
    return TRUE;
}

}  // namespace

std::vector<TopWindow> topLevelWindows() {
    std::vector<TopWindow> windows;
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

void* findTopLevelWindow(const char* className, const char* title) {
    return FindWindowA(className, title);
}

WindowFacts windowFacts(void* handle) {
    HWND window = static_cast<HWND>(handle);
    WindowFacts facts;
    facts.handle = handle;
    facts.className = classOf(window);
    facts.title = textOf(window);
    RECT r{};
    GetWindowRect(window, &r);
    // RECT's right and bottom lie just outside the window, while Rect includes its last pixel: 0
    // to 800 becomes 0 to 799.
    facts.rect = Rect{r.left, r.top, r.right - 1, r.bottom - 1};
    facts.maximized = IsZoomed(window) != FALSE;
    facts.visible = IsWindowVisible(window) != FALSE;
    facts.owner = GetWindow(window, GW_OWNER);
    facts.hasSmallIcon = SendMessageA(window, WM_GETICON, ICON_SMALL, 0) != 0;
    return facts;
}

std::vector<ChildControl> childControls(void* window) {
    std::vector<ChildControl> children;
    EnumChildWindows(static_cast<HWND>(window), collectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

bool pressDialogButton(void* dialog, int32_t id) {
    HWND button = GetDlgItem(static_cast<HWND>(dialog), id);
    if (!button) return false;
    // This is the notification a clicked button sends its parent: the id in the low word,
    // BN_CLICKED in the high word and the button's handle in lParam.
    PostMessageA(static_cast<HWND>(dialog), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    return true;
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
