// Drawing through the graphics interface.
#include "platform/canvas.h"

#include <windows.h>

#include <cstring>

#include "platform/library.h"

namespace halvorn::platform {
namespace {

using GradientFillFunction = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

// Takes one 8-bit channel and moves it to the high byte that gradient vertices expect: 0x102030
// with shift 8 gives 0x20, then 0x2000. Shifts 0, 8 and 16 select red, green and blue.
COLOR16 widen(uint32_t colour, int shift) {
    return static_cast<COLOR16>(((colour >> shift) & 0xFF) << 8);
}

// `found` carries the address of the bool in fontInstalled; being called at all means that the
// face exists.
int CALLBACK noteFontFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;  // one is enough
}

}  // namespace

Canvas::~Canvas() {
    restoreFont();
}

// Clearing the stored font makes a second call do nothing.
void Canvas::restoreFont() {
    if (previousFont_) SelectObject(static_cast<HDC>(dc_), static_cast<HGDIOBJ>(previousFont_));
    previousFont_ = nullptr;
}

void Canvas::fillSolid(const Rect& area, uint32_t colour) {
    UniqueGdiObject brush(CreateSolidBrush(colour));
    // Rect includes its right and bottom pixels while FillRect excludes them, hence the added one:
    // 0 to 9 becomes 0 to 10.
    const RECT r{area.left, area.top, area.right + 1, area.bottom + 1};
    FillRect(static_cast<HDC>(dc_), &r, static_cast<HBRUSH>(brush.get()));
}

bool Canvas::fillGradient(const Rect& area, uint32_t topColour, uint32_t bottomColour) {
    // Looked up once per process (a system function's address, not state of the run); the library
    // stays loaded.
    static const auto gradientFill =
        reinterpret_cast<GradientFillFunction>(systemFunction("msimg32.dll", "GradientFill"));
    // Nothing has been drawn at this point, so the caller can still fill the area another way.
    if (!gradientFill) return false;
    TRIVERTEX vertices[2] = {};
    vertices[0].x = area.left;
    vertices[0].y = area.top;
    vertices[0].Red = widen(topColour, 0);
    vertices[0].Green = widen(topColour, 8);
    vertices[0].Blue = widen(topColour, 16);
    // The fill stops short of the second vertex: one past the last pixel.
    vertices[1].x = area.right + 1;
    vertices[1].y = area.bottom + 1;
    vertices[1].Red = widen(bottomColour, 0);
    vertices[1].Green = widen(bottomColour, 8);
    vertices[1].Blue = widen(bottomColour, 16);
    // Indices into `vertices`: the upper left corner, then the lower right.
    GRADIENT_RECT rect{0, 1};
    return gradientFill(static_cast<HDC>(dc_), vertices, 2, &rect, 1, GRADIENT_FILL_RECT_V) != FALSE;
}

void Canvas::stretchBitmap(const Rect& target, int32_t width, int32_t height, const void* header,
                           const void* rows, RasterOperation operation) {
    StretchDIBits(static_cast<HDC>(dc_), target.left, target.top, target.width(), target.height(), 0, 0,
                  width, height, rows, static_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, operation);
}

void Canvas::useHalftoneStretching() {
    SetStretchBltMode(static_cast<HDC>(dc_), HALFTONE);
    // The system requires the brush origin to be set again after switching to HALFTONE, or brushes
    // may be misaligned.
    SetBrushOrgEx(static_cast<HDC>(dc_), 0, 0, nullptr);
}

int32_t Canvas::verticalDotsPerInch() const {
    return GetDeviceCaps(static_cast<HDC>(dc_), LOGPIXELSY);
}

void Canvas::selectFont(void* font) {
    HGDIOBJ previous = SelectObject(static_cast<HDC>(dc_), static_cast<HGDIOBJ>(font));
    // Only the first replaced font is kept, so that after several selections restoreFont still
    // brings back the one the device context came with.
    if (!previousFont_) previousFont_ = previous;
    SetBkMode(static_cast<HDC>(dc_), TRANSPARENT);
}

TextSize Canvas::measureLine(const char* text, int32_t length) const {
    SIZE size{};
    GetTextExtentPoint32A(static_cast<HDC>(dc_), text, length, &size);
    return TextSize{size.cx, size.cy};
}

void Canvas::drawLine(int32_t x, int32_t y, const char* text, int32_t length, uint32_t colour) {
    SetTextColor(static_cast<HDC>(dc_), colour);
    TextOutA(static_cast<HDC>(dc_), x, y, text, length);
}

OffscreenCanvas::OffscreenCanvas(int32_t width, int32_t height) : width_(width) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row 0 is the top
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, which pixel() relies on when it computes
    // offsets.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_.reset(CreateDIBSection(static_cast<HDC>(dc_), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bits_ = static_cast<const uint8_t*>(bits);
    // The bitmap that came with the context is kept, because the destructor must select it again
    // before the new one can be freed.
    previous_ = SelectObject(static_cast<HDC>(dc_), static_cast<HGDIOBJ>(bitmap_.get()));
    canvas_ = std::make_unique<Canvas>(dc_, Rect{0, 0, width - 1, height - 1});
}

// The order matters: font back, own bitmap deselected, context deleted. `bitmap_` is released
// after this body, when no context holds it any more.
OffscreenCanvas::~OffscreenCanvas() {
    canvas_.reset();  // puts back its font first
    SelectObject(static_cast<HDC>(dc_), static_cast<HGDIOBJ>(previous_));
    DeleteDC(static_cast<HDC>(dc_));
}

uint32_t OffscreenCanvas::pixel(int32_t x, int32_t y) const {
    // Drawing calls may still be queued; they must reach the bitmap before its memory is read
    // directly.
    GdiFlush();
    // Coordinates are not checked and must lie inside the bitmap. With a width of 10, pixel (3, 2)
    // starts at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* p =
        bits_ + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    // The memory holds blue, green, red; the result has red in the lowest byte, like the colours
    // passed to the drawing methods.
    return static_cast<uint32_t>(p[2]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[0]) << 16);
}

UniqueGdiObject createFont(const char* face, int32_t pixelHeight) {
    LOGFONTA lf{};
    // A positive height asks for the cell height, which includes the internal leading; a negative
    // one would mean the character height.
    lf.lfHeight = pixelHeight;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfQuality = PROOF_QUALITY;
    // Copies at most LF_FACESIZE - 1 characters into the zeroed structure, so a longer name is cut
    // but still terminated.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return UniqueGdiObject(CreateFontIndirectA(&lf));
}

bool fontInstalled(const char* face) {
    LOGFONTA lf{};
    // With this character set the enumeration covers the face in every character set, so a symbol
    // font is found as well.
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    HDC screen = GetDC(nullptr);
    bool found = false;
    EnumFontFamiliesExA(screen, &lf, noteFontFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

}  // namespace halvorn::platform
