// Picture controls and bitmap resources.
#include "platform/picture_frame.h"

#include <windows.h>

#include <cstring>

#include "platform/canvas.h"

namespace halvorn::platform {
namespace {

// The control's own procedure and its painter, kept as properties of the control.
constexpr const char* kOwnProcedure = "HalvornProc";
// The three properties carry the state between paintControlWith, which stores them, and
// paintedControlProc, which reads them for each message and removes them when the control dies.
// The names must stay the same on both sides.
constexpr const char* kPaintFunction = "HalvornPaint";
constexpr const char* kPaintContext = "HalvornContext";

// Replaces the control's window procedure. WM_PAINT is answered here alone; the rest is passed on
// to the procedure saved under kOwnProcedure.
LRESULT CALLBACK paintedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    auto own = reinterpret_cast<WNDPROC>(GetPropA(control, kOwnProcedure));
    if (message == WM_PAINT) {
        auto paint = reinterpret_cast<void (*)(void*, Canvas&)>(GetPropA(control, kPaintFunction));
        // BeginPaint also validates the update region; without it the system would keep sending
        // WM_PAINT.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(control, &ps);
        RECT r;
        GetClientRect(control, &r);
        {
            // The rectangle names the last pixels inside: a client area of 100 by 50 gives right
            // 99 and bottom 49. The inner block ends the canvas's life before EndPaint gives back
            // the device context it draws on.
            Canvas canvas(dc, Rect{r.left, r.top, r.right - 1, r.bottom - 1});
            if (paint) paint(GetPropA(control, kPaintContext), canvas);
        }
        EndPaint(control, &ps);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message a window gets, so the properties are removed here.
        // `own` was read before that and still forwards this message below.
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        RemovePropA(control, kOwnProcedure);
        RemovePropA(control, kPaintFunction);
        RemovePropA(control, kPaintContext);
    }
    return own ? CallWindowProcA(own, control, message, wParam, lParam)
               : DefWindowProcA(control, message, wParam, lParam);
}

}  // namespace

void* dialogItem(void* dialog, int32_t id) {
    return GetDlgItem(static_cast<HWND>(dialog), id);
}

void paintControlWith(void* control, const WindowPainter& painter) {
    HWND c = static_cast<HWND>(control);
    // A control that already has the property is left alone. Subclassing it twice would store
    // paintedControlProc as its own procedure, and forwarding would then call itself without end.
    if (!c || GetPropA(c, kOwnProcedure)) return;
    SetPropA(c, kPaintFunction, reinterpret_cast<HANDLE>(painter.paint));
    SetPropA(c, kPaintContext, painter.context);
    SetPropA(c, kOwnProcedure,
             reinterpret_cast<HANDLE>(
                 SetWindowLongPtrA(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(paintedControlProc))));
    InvalidateRect(c, nullptr, TRUE);
}

void refreshFrame(void* control) {
    // Position, size and order are left as they are by the flags, so the zeros are ignored;
    // SWP_FRAMECHANGED alone makes the system recalculate the frame.
    SetWindowPos(static_cast<HWND>(control), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool loadBitmapResource(int32_t id, String& bitmapBytes) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap) return false;
    // From here `owner` holds the bitmap, so the returns below need no cleanup of their own.
    UniqueGdiObject owner(bitmap);
    BITMAP shape{};
    if (!GetObjectA(bitmap, sizeof shape, &shape) || shape.bmWidth <= 0 || shape.bmHeight <= 0) return false;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = shape.bmWidth;
    header.biHeight = shape.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rows are padded to whole 32-bit units. A width of 10 gives 240 bits, (240 + 31) / 32 = 8
    // units, so 32 bytes: 30 of pixels and 2 of padding.
    const int32_t stride = ((shape.bmWidth * 24 + 31) / 32) * 4;
    bitmapBytes.resize(static_cast<int32_t>(sizeof header) + stride * shape.bmHeight);
    std::memcpy(bitmapBytes.mutableData(), &header, sizeof header);
    HDC screen = GetDC(nullptr);
    // The header just copied into the buffer tells GetDIBits which format to produce. At 24 bits
    // there is no colour table, so the rows start directly behind the header.
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(shape.bmHeight),
                               bitmapBytes.mutableData() + sizeof header,
                               reinterpret_cast<BITMAPINFO*>(bitmapBytes.mutableData()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A partial conversion counts as failure, and the half-filled buffer is emptied.
    if (rows != shape.bmHeight) {
        bitmapBytes.clear();
        return false;
    }
    return true;
}

}  // namespace halvorn::platform
