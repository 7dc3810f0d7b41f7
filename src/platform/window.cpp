// Popup windows that draw through callbacks, and the window operations around them.
#include "platform/window.h"

#include <windows.h>

#include "platform/canvas.h"

namespace halvorn::platform {
namespace {

// The painter is kept in the window's extra bytes: three pointers.
constexpr int kEraseSlot = 0;
// The slots are byte offsets, so they follow the pointer size: 0, 8 and 16 of 24 bytes in a 64-bit
// build, 0, 4 and 8 of 12 in a 32-bit one. A further slot must also enlarge kPainterBytes, which
// the class is registered with.
constexpr int kPaintSlot = static_cast<int>(sizeof(LONG_PTR));
constexpr int kContextSlot = 2 * static_cast<int>(sizeof(LONG_PTR));
constexpr int kPainterBytes = 3 * static_cast<int>(sizeof(LONG_PTR));

// Rebuilds the painter from the extra bytes on each drawing request. The system zeroes these bytes
// when the window is made, so a callback that was not given reads back as null, which the window
// procedure checks before calling.
WindowPainter painterOf(HWND window) {
    WindowPainter p;
    p.eraseBackground = reinterpret_cast<decltype(p.eraseBackground)>(GetWindowLongPtrA(window, kEraseSlot));
    p.paint = reinterpret_cast<decltype(p.paint)>(GetWindowLongPtrA(window, kPaintSlot));
    p.context = reinterpret_cast<void*>(GetWindowLongPtrA(window, kContextSlot));
    return p;
}

// A client area starts at 0,0, so one of 800 by 600 gives 0, 0, 799, 599.
Rect clientOf(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    return Rect{r.left, r.top, r.right - 1, r.bottom - 1};
}

LRESULT CALLBACK paintedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // WM_NCCREATE comes before any erase or paint request, so the slots are filled in time. It
        // still goes on to DefWindowProcA, whose nonzero result lets the creation continue.
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            const auto* painter = static_cast<const WindowPainter*>(create->lpCreateParams);
            SetWindowLongPtrA(window, kEraseSlot, reinterpret_cast<LONG_PTR>(painter->eraseBackground));
            SetWindowLongPtrA(window, kPaintSlot, reinterpret_cast<LONG_PTR>(painter->paint));
            SetWindowLongPtrA(window, kContextSlot, reinterpret_cast<LONG_PTR>(painter->context));
            break;
        }
        case WM_ERASEBKGND: {
            const WindowPainter painter = painterOf(window);
            // Without a callback the default procedure handles the request; the class has no
            // brush, so nothing is filled. Returning 1 below reports the background as erased.
            if (!painter.eraseBackground) break;
            Canvas canvas(reinterpret_cast<HDC>(wParam), clientOf(window));
            painter.eraseBackground(painter.context, canvas);
            return 1;
        }
        case WM_PAINT: {
            const WindowPainter painter = painterOf(window);
            PAINTSTRUCT ps;
            // BeginPaint sends WM_ERASEBKGND first when an erase is pending, so eraseBackground
            // runs before paint. It is called even without a paint callback, because it validates
            // the update region; otherwise WM_PAINT would keep coming back.
            HDC dc = BeginPaint(window, &ps);
            if (painter.paint) {
                // The inner block ends the canvas before EndPaint gives up the device context it
                // draws on.
                Canvas canvas(dc, clientOf(window));
                painter.paint(painter.context, canvas);
            }
            EndPaint(window, &ps);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool registerClass(const char* className, HINSTANCE instance) {
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    // Registering a name twice fails, so a class that already exists for this module counts as
    // success. Later windows of the same class then differ only by the painter in their extra
    // bytes.
    if (GetClassInfoExA(instance, className, &existing)) return true;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = paintedWindowProc;
    wc.cbWndExtra = kPainterBytes;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = className;
    return RegisterClassExA(&wc) != 0;
}

void writeStyle(void* window, int index, uint32_t bits, uint32_t mask) {
    HWND w = static_cast<HWND>(window);
    const auto old = static_cast<uint32_t>(GetWindowLongPtrA(w, index));
    // Bits outside the mask survive unless `bits` sets them: old 0xF0 with mask 0x30 and bits 0x10
    // keeps 0xC0 and gives 0xD0.
    const uint32_t wanted = bits | (old & ~mask);
    if (wanted != old) SetWindowLongPtrA(w, index, static_cast<LONG_PTR>(wanted));
}

}  // namespace

UniqueWindow createPaintedPopup(const char* className, const Rect& area, void* owner,
                                const WindowPainter& painter) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registerClass(className, instance)) return UniqueWindow();
    // The creation parameter is a non-const pointer, hence the copy. It may die on return because
    // WM_NCCREATE has stored its three pointers by then, but what `context` points to must outlive
    // the window.
    WindowPainter copy = painter;
    return UniqueWindow(CreateWindowExA(0, className, "", WS_POPUP, area.left, area.top, area.width(),
                                        area.height(), static_cast<HWND>(owner), nullptr, instance, &copy));
}

bool workArea(Rect& area) {
    RECT r;
    // On failure `area` keeps the caller's value.
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) return false;
    area = Rect{r.left, r.top, r.right - 1, r.bottom - 1};
    return true;
}

int32_t screenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}

int32_t screenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}

void presentWindow(void* window, ShowAs how) {
    HWND w = static_cast<HWND>(window);
    ShowWindow(w, SW_HIDE);
    ShowWindow(w, how == ShowAs::Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    SetForegroundWindow(w);
    SetActiveWindow(w);
    // TRUE asks for the background too, so both painter callbacks run at the next paint.
    InvalidateRect(w, nullptr, TRUE);
}

void minimizeWindow(void* window) {
    ShowWindow(static_cast<HWND>(window), SW_MINIMIZE);
}

void activateWindow(void* window) {
    SetForegroundWindow(static_cast<HWND>(window));
    SetActiveWindow(static_cast<HWND>(window));
}

void invalidateWindow(void* window) {
    // The null check matters: InvalidateRect with a null window would redraw every window on the
    // screen.
    if (window) InvalidateRect(static_cast<HWND>(window), nullptr, TRUE);
}

void setWindowText(void* window, const char* text) {
    SetWindowTextA(static_cast<HWND>(window), text);
}

Rect placementRect(void* window) {
    HWND w = static_cast<HWND>(window);
    RECT r{};
    // A minimised window's own rectangle is only its parked place, so the position it would be
    // restored to is used instead.
    if (IsIconic(w)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(w, &placement);
        r = placement.rcNormalPosition;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor))
            OffsetRect(&r, monitor.rcMonitor.left, monitor.rcMonitor.top);
    } else {
        GetWindowRect(w, &r);
    }
    return Rect{r.left, r.top, r.right - 1, r.bottom - 1};
}

void moveWindow(void* window, const Rect& to) {
    // The flags leave the stacking order and the activation alone, which is why the insert-after
    // window can be null.
    SetWindowPos(static_cast<HWND>(window), nullptr, to.left, to.top, to.width(), to.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

bool pumpOneMessage() {
    MSG msg;
    // A null window takes messages for all windows of the calling thread, and PeekMessageA does
    // not wait when there are none.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

bool pumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        // The check follows the dispatch, so the stopping message is still delivered; messages
        // behind it stay in the queue. PeekMessageA reports WM_QUIT like any other message, so it
        // has to be tested for here.
        if (msg.message == WM_DESTROY || msg.message == WM_QUIT) return true;
    }
    return false;
}

void setStyleBits(void* window, uint32_t bits, uint32_t mask) {
    writeStyle(window, GWL_STYLE, bits, mask);
}

void setExtendedStyleBits(void* window, uint32_t bits, uint32_t mask) {
    writeStyle(window, GWL_EXSTYLE, bits, mask);
}

uint32_t windowTextColour() {
    return GetSysColor(COLOR_WINDOWTEXT);
}

uint32_t windowColour() {
    return GetSysColor(COLOR_WINDOW);
}

void* waitCursor() {
    // System cursors are shared, so callers must not destroy them.
    return LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
}

void* arrowCursor() {
    return LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
}

void* showCursor(void* cursor) {
    // The choice is not lasting: when the mouse moves over a window, default handling puts back
    // its class cursor, the arrow for painted popups.
    return SetCursor(static_cast<HCURSOR>(cursor));
}

}  // namespace halvorn::platform
