// Dialogs from the program's templates and their controls.
#include "platform/dialog.h"

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <vector>

#include "platform/library.h"

namespace halvorn::platform {
namespace {

// Null until WM_INITDIALOG has stored the handler in the dialog's user slot.
DialogHandler* handlerOf(HWND dialog) {
    return reinterpret_cast<DialogHandler*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Connects the system's dialog messages to the DialogHandler passed at creation. Returning TRUE
// means the message was dealt with; FALSE leaves it to the system's default handling.
INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Must come before the handler is looked up on the next line, which reads this slot.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // The answer is inverted: FALSE tells the system to leave the focus alone, TRUE to give it
        // to the default control. So onInit returns true when it has placed the focus itself.
        return handlerOf(dialog)->onInit(dialog) ? FALSE : TRUE;
    }
    DialogHandler* handler = handlerOf(dialog);
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no handler is stored
    // yet.
    if (!handler) return FALSE;
    switch (message) {
        case WM_COMMAND:
            handler->onCommand(dialog, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_QUERYENDSESSION:
            if (!handler->refusesEndSession()) return FALSE;
            // A dialog procedure's return value says just whether it handled the message. The
            // answer itself, FALSE to refuse the end of the session, goes through this slot.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, FALSE);
            return TRUE;
        default:
            return FALSE;
    }
}

HWND item(void* dialog, int32_t id) {
    return GetDlgItem(static_cast<HWND>(dialog), id);
}

}  // namespace

// Blocks until endDialog is called and returns the result given there, or -1 when the dialog could
// not be created.
int32_t runModalDialog(const char* name, void* owner, DialogHandler& handler) {
    initCommonControls();
    return static_cast<int32_t>(DialogBoxParamA(GetModuleHandleA(nullptr), name, static_cast<HWND>(owner),
                                                dialogProc, reinterpret_cast<LPARAM>(&handler)));
}

// Returns while the dialog is still open. The window keeps the handler's address, so the handler
// must outlive it.
UniqueWindow createModelessDialog(const char* name, void* owner, DialogHandler& handler) {
    initCommonControls();
    return UniqueWindow(CreateDialogParamA(GetModuleHandleA(nullptr), name, static_cast<HWND>(owner),
                                           dialogProc, reinterpret_cast<LPARAM>(&handler)));
}

void endDialog(void* dialog, int32_t result) {
    EndDialog(static_cast<HWND>(dialog), result);
}

void setItemText(void* dialog, int32_t id, const String& text) {
    SetDlgItemTextA(static_cast<HWND>(dialog), id, text.c_str());
}

// A missing control gives an empty string. The extra byte holds the terminating zero: a text of 5
// characters needs a buffer of 6.
String itemText(void* dialog, int32_t id) {
    HWND control = item(dialog, id);
    const int length = control ? GetWindowTextLengthA(control) : 0;
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    if (control) GetWindowTextA(control, buffer.data(), length + 1);
    return String(buffer.data());
}

void enableItem(void* dialog, int32_t id, bool enabled) {
    EnableWindow(item(dialog, id), enabled ? TRUE : FALSE);
}

void showItem(void* dialog, int32_t id, bool shown) {
    ShowWindow(item(dialog, id), shown ? SW_SHOW : SW_HIDE);
}

void placeItem(void* dialog, int32_t id, const Rect& area) {
    // `area` is in dialog units with inclusive edges, while RECT excludes its right and bottom.
    // Left 10 and right 59 become 10 and 60; at a horizontal base unit of 8 pixels they map to 20
    // and 120, a width of 100 pixels.
    RECT r{area.left, area.top, area.right + 1, area.bottom + 1};
    MapDialogRect(static_cast<HWND>(dialog), &r);
    SetWindowPos(item(dialog, id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void setEditLimit(void* dialog, int32_t id, int32_t characters) {
    SendDlgItemMessageA(static_cast<HWND>(dialog), id, EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
}

void setChecked(void* dialog, int32_t id, bool checked) {
    CheckDlgButton(static_cast<HWND>(dialog), id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool isChecked(void* dialog, int32_t id) {
    return IsDlgButtonChecked(static_cast<HWND>(dialog), id) == BST_CHECKED;
}

void focusItem(void* dialog, int32_t id) {
    // Moving the focus by this message also updates the default button's border, which SetFocus
    // alone would not do. TRUE says that the first parameter is a window handle.
    SendMessageA(static_cast<HWND>(dialog), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(dialog, id)), TRUE);
}

void clearEditSelection(void* dialog, int32_t id) {
    // Start and end both at 0 select nothing and put the caret before the first character.
    SendDlgItemMessageA(static_cast<HWND>(dialog), id, EM_SETSEL, 0, 0);
}

void addListEntry(void* dialog, int32_t id, const String& text) {
    SendDlgItemMessageA(static_cast<HWND>(dialog), id, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(text.c_str()));
}

int32_t listSelection(void* dialog, int32_t id) {
    const LRESULT index = SendDlgItemMessageA(static_cast<HWND>(dialog), id, LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : static_cast<int32_t>(index);
}

void selectListEntry(void* dialog, int32_t id, int32_t index) {
    // An index of -1 removes the selection, matching what listSelection returns for none.
    SendDlgItemMessageA(static_cast<HWND>(dialog), id, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int32_t listCount(void* dialog, int32_t id) {
    return static_cast<int32_t>(SendDlgItemMessageA(static_cast<HWND>(dialog), id, LB_GETCOUNT, 0, 0));
}

void initProgressRange(void* dialog, int32_t id) {
    // A range of 0 to 100 lets postProgress pass its percentage directly as the position.
    SendDlgItemMessageA(static_cast<HWND>(dialog), id, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
}

void postProgress(void* dialog, int32_t id, int32_t percent) {
    // Posted rather than sent, so the caller does not wait for the dialog's thread to handle it.
    PostMessageA(item(dialog, id), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void setSmallIcon(void* window, void* icon) {
    // A null icon is skipped, because sending it would take away the icon the window has.
    if (icon) SendMessageA(static_cast<HWND>(window), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void enableCloseCommand(void* window) {
    // FALSE asks for the window's own copy of the system menu; TRUE would reset the menu to its
    // default.
    EnableMenuItem(GetSystemMenu(static_cast<HWND>(window), FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
}

String userNativeLanguageName() {
    char name[256] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SNATIVELANGNAME, name, sizeof name) == 0) return String();
    return String(name);
}

// Registers the progress bar's window class. Both dialog creators call this first, since a
// template naming an unregistered class cannot be created. Repeated calls do no harm, and a system
// without the function is left as it is.
void initCommonControls() {
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = reinterpret_cast<InitFunction>(systemFunction("comctl32.dll", "InitCommonControlsEx"));
    if (!init) return;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    init(&controls);
}

}  // namespace halvorn::platform
