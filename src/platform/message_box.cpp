#include "platform/message_box.h"

#include <windows.h>

namespace halvorn::platform {
namespace {

// The box being opened on this thread. A hook procedure has no context of its own; this lives
// only while showMessageBox waits for its box.
struct PendingBox {
    const MessageBoxLook* look = nullptr;
    HHOOK hook = nullptr;
};
thread_local PendingBox pendingBox;

void setLabel(HWND box, int button, const char* label) {
    if (label && *label && GetDlgItem(box, button)) SetDlgItemTextA(box, button, label);
}

LRESULT CALLBACK decorateBox(int code, WPARAM wParam, LPARAM lParam) {
    const HHOOK hook = pendingBox.hook;
    if (code == HCBT_ACTIVATE && pendingBox.look) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char className[16] = {};
        // The box is a dialog; any other window activated first is passed over.
        if (GetClassNameA(window, className, sizeof className) > 0 && lstrcmpA(className, "#32770") == 0) {
            const MessageBoxLook& look = *pendingBox.look;
            if (look.smallIcon)
                SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(look.smallIcon));
            setLabel(window, IDYES, look.yes);
            setLabel(window, IDNO, look.no);
            setLabel(window, IDCANCEL, look.cancel);
            UnhookWindowsHookEx(hook);
            pendingBox = PendingBox();
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

int showMessageBox(const char* text, const char* caption, uint32_t style, const MessageBoxLook& look) {
    pendingBox.look = &look;
    pendingBox.hook = SetWindowsHookExA(WH_CBT, decorateBox, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxA(static_cast<HWND>(look.owner), text, caption, style);
    // A box that never became active leaves its hook behind.
    if (pendingBox.hook) UnhookWindowsHookEx(pendingBox.hook);
    pendingBox = PendingBox();
    return answer;
}

void setArrowCursor() {
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
}

void* loadSmallIcon(int id) {
    return LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON,
                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0);
}

}  // namespace halvorn::platform
