// Device-independent bitmaps: the background picture a script carries and the uninstaller keeps
// as "Installer Background.BMP", read and checked once for the builder and the stub.
//
//   file form     "BM" | u32 file size | u16 0 | u16 0 | u32 pixel offset | bitmap bytes
//   bitmap bytes  header | palette | pixel rows       (the script holds only these)
//     core header (12)  u32 size | u16 width | u16 height | u16 planes | u16 bits per pixel
//     info header (40)  u32 size | i32 width | i32 height | u16 planes | u16 bits per pixel |
//                       u32 compression | u32 image size | i32 x ppm | i32 y ppm |
//                       u32 colours used | u32 colours important
//                       with compression 3 (bit fields) three u32 masks follow (52 bytes in all)
//     palette           3 bytes B, G, R per entry after a core header, 4 bytes B, G, R, 0 after
//                       an info header
//     rows              bottom-up (top-down for a negative height), each padded to 4 bytes
//
// The bytes come from an installer or from a file on the user's machine: every size, count and
// offset is checked against what is there before anything reads a pixel, and a bitmap that fails
// is simply empty. Only uncompressed rows are accepted (bit fields included): the size of
// run-length data cannot be checked before it is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"

namespace halvorn {

constexpr int32_t kBitmapFileHeaderSize = 14;
constexpr int32_t kCoreHeaderSize = 12;
constexpr int32_t kInfoHeaderSize = 40;
constexpr int32_t kBitFieldsHeaderSize = 52;  // the info header and its three masks
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
// The largest palette: 2^8 entries (a picture of more bits per pixel may carry an optional one).
constexpr int32_t kMaxPaletteEntries = 256;
// "BM", little-endian.
constexpr uint16_t kBitmapSignature = 0x4D42;

// What the checks found: the shape of a sound bitmap.
struct BitmapLayout {
    int32_t width = 0;
    int32_t height = 0;  // always positive; `topDown` keeps the row order
    bool topDown = false;
    int32_t bitsPerPixel = 0;
    uint32_t compression = kCompressionNone;
    int32_t headerSize = 0;  // 12, 40 or 52 (masks included)
    int32_t paletteEntries = 0;
    int32_t paletteEntrySize = 0;  // 3 or 4
    int32_t pixelOffset = 0;       // header plus palette
    int32_t stride = 0;            // bytes per row, a multiple of 4
};

// Checks the bitmap bytes (no file header); false when anything is out of bounds or unsupported.
bool readBitmapLayout(const uint8_t* data, size_t size, BitmapLayout& layout);
// The same for the header and the palette alone (the rows may be missing).
bool readBitmapHeader(const uint8_t* data, size_t size, BitmapLayout& layout);

// The value a pixel is compared with for transparency: its palette index up to 8 bits per pixel,
// the 16-bit word for 16, the colour 0x00BBGGRR for 24 and 32. `row` counts the rows as stored
// (the bottom row first, unless the bitmap is top-down).
uint32_t pixelValue(const BitmapLayout& layout, const uint8_t* data, int32_t x, int32_t row);

// A bitmap held in memory: its bytes as loaded (saved unchanged) and, once drawn, what the
// drawing needs: a header with a 4-byte palette, and for transparent drawing the one-bit mask of
// the transparent pixels with a palette (or, without one, a copy of the rows) where they are black.
class Bitmap {
public:
    // The bitmap bytes without the file header; false (and empty) when they fail the checks.
    bool loadMemory(const String& bytes);
    // A whole file: "BM", its size field, then the bitmap bytes.
    bool loadFileBytes(const String& file);
    void clear();

    bool empty() const { return bytes_.empty(); }
    int32_t width() const { return layout_.width; }
    int32_t height() const { return layout_.height; }
    const BitmapLayout& layout() const { return layout_; }
    const String& bytes() const { return bytes_; }
    // The file form: the 14-byte file header, then the bytes.
    String fileBytes() const;

    // Palette index (or pixel value, see pixelValue) drawn transparent; -1 for none.
    int32_t transparentIndex() const { return transparentIndex_; }
    void setTransparentIndex(int32_t index);

    // What a device-independent drawing call takes: an info header (40 bytes, 52 with masks) with
    // a palette of 4-byte entries, and the rows as loaded.
    const std::vector<uint8_t>& drawingHeader();
    const uint8_t* drawingPixels() const;
    // The same for drawing over the mask: the transparent pixels black (the palette entry, grown
    // to include it when needed; without a palette, the pixels of a copy of the rows).
    const std::vector<uint8_t>& transparentHeader();
    const uint8_t* transparentPixels();
    // The one-bit mask (bit 1 where the pixel is transparent) with its header, rows in the
    // bitmap's own order; built on first use.
    const std::vector<uint8_t>& maskHeader();
    const std::vector<uint8_t>& maskRows();

private:
    void prepareDrawing();

    String bytes_;
    BitmapLayout layout_;
    int32_t transparentIndex_ = -1;
    bool drawingReady_ = false;
    std::vector<uint8_t> drawingHeader_;
    std::vector<uint8_t> transparentHeader_;
    std::vector<uint8_t> transparentRows_;  // only for transparent pictures without a palette
    std::vector<uint8_t> maskHeader_;
    std::vector<uint8_t> maskRows_;
};

// The one-bit mask of `index`: bit 1 where the pixel value equals it; rows padded to 4 bytes, in
// the bitmap's own order.
std::vector<uint8_t> transparencyMask(const BitmapLayout& layout, const uint8_t* data, uint32_t index);

}  // namespace halvorn
