// Drawing on a window's device context: solid and gradient fills, device-independent bitmaps
// stretched with a raster operation, fonts and lines of text.
#pragma once

#include <cstdint>
#include <memory>

#include "core/rect.h"
#include "platform/unique_handle.h"

namespace halvorn::platform {

// The raster operations the background draws with.
enum RasterOperation : uint32_t {
    RasterCopy = 0xCC0020,  // the source as it is
    RasterAnd = 0x8800C6,   // target AND source: a mask's black clears, its white keeps
    RasterOr = 0xEE0086,    // target OR source
};

struct TextSize {
    int32_t width = 0;
    int32_t height = 0;
};

// A device context lent for one drawing request, with the client rectangle (inclusive).
class Canvas {
public:
    Canvas(void* dc, const Rect& client) : dc_(dc), client_(client) {}

    const Rect& client() const { return client_; }
    void* dc() const { return dc_; }

    // Colours are 0x00BBGGRR.
    void fillSolid(const Rect& area, uint32_t colour);
    // A vertical gradient by the system's "GradientFill" of msimg32 (looked up once per process);
    // false when the system has none or it fails.
    bool fillGradient(const Rect& area, uint32_t topColour, uint32_t bottomColour);
    // Stretches a device-independent bitmap (`header`: info header and palette, `rows`: its pixel
    // rows) of `width` x `height` pixels over `target`.
    void stretchBitmap(const Rect& target, int32_t width, int32_t height, const void* header,
                       const void* rows, RasterOperation operation);
    // Half-tone stretching (the brush origin reset), for pictures shrunk into a frame.
    void useHalftoneStretching();

    int32_t verticalDotsPerInch() const;
    // Selects the font for the text calls until the canvas or the next selection ends; text is
    // drawn with a transparent background.
    void selectFont(void* font);
    // Puts back the font the context had before the first selection (before a selected font goes).
    void restoreFont();
    TextSize measureLine(const char* text, int32_t length) const;
    void drawLine(int32_t x, int32_t y, const char* text, int32_t length, uint32_t colour);

    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

private:
    void* dc_;
    Rect client_;
    void* previousFont_ = nullptr;
};

// A canvas on a 32-bit bitmap in memory, whose pixels can be read back: drawing checked pixel by
// pixel without a screen (the tests of the background's drawing).
class OffscreenCanvas {
public:
    OffscreenCanvas(int32_t width, int32_t height);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    Canvas& canvas() { return *canvas_; }
    // 0x00BBGGRR; (0, 0) is the top-left pixel.
    uint32_t pixel(int32_t x, int32_t y) const;

private:
    void* dc_ = nullptr;
    UniqueGdiObject bitmap_;
    void* previous_ = nullptr;
    const uint8_t* bits_ = nullptr;
    int32_t width_ = 0;
    std::unique_ptr<Canvas> canvas_;
};

// A font of `face` with a cell height of `pixelHeight`: normal weight, no italic or underline flag
// (the face names its style), the default character set, TrueType output, proof quality.
UniqueGdiObject createFont(const char* face, int32_t pixelHeight);
// Whether the system's font enumeration knows `face` in any character set.
bool fontInstalled(const char* face);

}  // namespace halvorn::platform
