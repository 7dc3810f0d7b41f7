#include "platform/message_box.h"

#include <windows.h>

namespace halvorn::platform {
namespace {

// The box being opened on this thread. A hook procedure has no context of its own: it finds this
// through the thread's own slot, set only while showMessageBox waits for its box (the box lives
// on its stack).
struct PendingBox {
    const MessageBoxLook* look = nullptr;
    HHOOK hook = nullptr;
};
const DWORD g_pendingSlot = TlsAlloc();

PendingBox* pendingBox() {
    return static_cast<PendingBox*>(TlsGetValue(g_pendingSlot));
}

void setLabel(HWND box, int button, const char* label) {
    if (label && *label && GetDlgItem(box, button)) SetDlgItemTextA(box, button, label);
}

LRESULT CALLBACK decorateBox(int code, WPARAM wParam, LPARAM lParam) {
    PendingBox* pending = pendingBox();
    const HHOOK hook = pending ? pending->hook : nullptr;
    if (code == HCBT_ACTIVATE && pending && pending->look) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char className[16] = {};
        // The box is a dialog; any other window activated first is passed over.
        if (GetClassNameA(window, className, sizeof className) > 0 && lstrcmpA(className, "#32770") == 0) {
            const MessageBoxLook& look = *pending->look;
            if (look.smallIcon)
                SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(look.smallIcon));
            setLabel(window, IDYES, look.yes);
            setLabel(window, IDNO, look.no);
            setLabel(window, IDCANCEL, look.cancel);
            UnhookWindowsHookEx(hook);
            *pending = PendingBox();
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

int showMessageBox(const char* text, const char* caption, uint32_t style, const MessageBoxLook& look) {
    PendingBox pending;
    PendingBox* outer = pendingBox();
    TlsSetValue(g_pendingSlot, &pending);
    pending.look = &look;
    pending.hook = SetWindowsHookExA(WH_CBT, decorateBox, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxA(static_cast<HWND>(look.owner), text, caption, style);
    // A box that never became active leaves its hook behind.
    if (pending.hook) UnhookWindowsHookEx(pending.hook);
    TlsSetValue(g_pendingSlot, outer);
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
