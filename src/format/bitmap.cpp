// Reading, checking and preparing device-independent bitmaps.
#include "format/bitmap.h"

#include <algorithm>
#include <cstring>

namespace halvorn {
namespace {

// Turns the raw bytes of a bitmap, with or without its file header, into a checked layout and from
// that into headers and pixel rows ready for drawing. `loadFileBytes` strips the file header and
// hands over to `loadMemory`, which keeps the bytes only when the layout check passes; the later
// pixel access relies on that check and tests no bounds itself. The drawing headers, the blackened
// copy and the mask are built on first request and kept. Changing the transparent index discards
// them, and a new load discards everything, the index included.
uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void putU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The 16 and 32 bit depths pass only with the info header, not with the older core header.
bool validDepth(int32_t bits, bool core) {
    switch (bits) {
        case 1:
        case 4:
        case 8:
        case 24:
            return true;
        case 16:
        case 32:
            return !core;
        default:
            return false;
    }
}

// An info header of `headerSize` bytes (40, or 52 with the masks copied from `masks`) and room for
// `entries` palette entries of 4 bytes.
std::vector<uint8_t> infoHeader(int32_t width, int32_t height, int32_t bits, uint32_t compression,
                                int32_t entries, const uint8_t* masks) {
    const int32_t headerSize = compression == kCompressionBitFields ? kBitFieldsHeaderSize : kInfoHeaderSize;
    std::vector<uint8_t> h(static_cast<size_t>(headerSize + 4 * entries), 0);
    // The size field stays at 40 even when masks follow, because the masks lie behind the header
    // proper and in front of the palette.
    putU32(h, 0, kInfoHeaderSize);
    putU32(h, 4, static_cast<uint32_t>(width));
    putU32(h, 8, static_cast<uint32_t>(height));
    putU16(h, 12, 1);
    putU16(h, 14, static_cast<uint32_t>(bits));
    putU32(h, 16, compression);
    putU32(h, 32, static_cast<uint32_t>(entries));
    if (masks) std::memcpy(h.data() + kInfoHeaderSize, masks, 12);
    return h;
}

}  // namespace

// Works on a local layout and copies it out only at the end, so a failure leaves `layout` in its
// default state. The header and the whole palette must lie within `size`, but the pixel rows may
// be cut short; `readBitmapLayout` checks those too.
bool readBitmapHeader(const uint8_t* data, size_t size, BitmapLayout& layout) {
    layout = BitmapLayout();
    if (data == nullptr || size < 4) return false;
    const uint32_t headerSize = readU32(data);
    BitmapLayout l;
    int64_t colours = 0;
    if (headerSize == kCoreHeaderSize) {
        if (size < kCoreHeaderSize) return false;
        l.width = readU16(data + 4);
        l.height = readU16(data + 6);
        if (readU16(data + 8) != 1) return false;
        l.bitsPerPixel = readU16(data + 10);
        if (!validDepth(l.bitsPerPixel, true)) return false;
        l.headerSize = kCoreHeaderSize;
        l.paletteEntrySize = 3;
        // The core header has no colour count, so an indexed image has the full table: 4 bits give
        // 16 entries of 3 bytes, 48 bytes in all.
        colours = l.bitsPerPixel <= 8 ? (int64_t{1} << l.bitsPerPixel) : 0;
    } else if (headerSize == kInfoHeaderSize) {
        if (size < kInfoHeaderSize) return false;
        const auto width = static_cast<int32_t>(readU32(data + 4));
        const auto height = static_cast<int32_t>(readU32(data + 8));
        // The negative of the smallest int has no positive form.
        if (width <= 0 || height == 0 || height == INT32_MIN) return false;
        l.width = width;
        // A negative height marks rows stored from the top down. The sign moves to `topDown` and
        // `height` stays positive, so -300 becomes 300 with the flag set.
        l.topDown = height < 0;
        l.height = height < 0 ? -height : height;
        if (readU16(data + 12) != 1) return false;
        l.bitsPerPixel = readU16(data + 14);
        if (!validDepth(l.bitsPerPixel, false)) return false;
        l.compression = readU32(data + 16);
        if (l.compression == kCompressionBitFields) {
            if (l.bitsPerPixel != 16 && l.bitsPerPixel != 32) return false;
            l.headerSize = kBitFieldsHeaderSize;
        } else if (l.compression == kCompressionNone) {
            l.headerSize = kInfoHeaderSize;
        } else {
            return false;
        }
        l.paletteEntrySize = 4;
        colours = readU32(data + 32);
        const int64_t most = l.bitsPerPixel <= 8 ? (int64_t{1} << l.bitsPerPixel) : kMaxPaletteEntries;
        // A count of 0 means the full table for indexed depths, such as 256 entries at 8 bits; for
        // deeper pixels it means no palette. A larger count than the depth allows is refused,
        // which also bounds the palette size computed below.
        if (colours == 0 && l.bitsPerPixel <= 8) colours = most;
        if (colours > most) return false;
    } else {
        return false;
    }
    if (l.width <= 0 || l.height <= 0) return false;
    l.paletteEntries = static_cast<int32_t>(colours);
    const int64_t pixelOffset = int64_t{l.headerSize} + colours * l.paletteEntrySize;
    // Rows are padded to a multiple of 4 bytes. A width of 5 at 24 bits is 120 bits; (120 + 31) /
    // 32 is 4, times 4 gives 16 bytes.
    const int64_t stride = ((int64_t{l.width} * l.bitsPerPixel + 31) / 32) * 4;
    // Both factors below 2^31 before they are multiplied: the product fits.
    if (pixelOffset > static_cast<int64_t>(size) || stride > INT32_MAX || stride * l.height > INT32_MAX)
        return false;
    l.pixelOffset = static_cast<int32_t>(pixelOffset);
    l.stride = static_cast<int32_t>(stride);
    layout = l;
    return true;
}

bool readBitmapLayout(const uint8_t* data, size_t size, BitmapLayout& layout) {
    if (!readBitmapHeader(data, size, layout)) return false;
    // The sum is done in 64 bits, as offset and pixel bytes together may pass the 32-bit range
    // even though each fits it.
    const int64_t end = int64_t{layout.pixelOffset} + int64_t{layout.stride} * layout.height;
    if (end <= static_cast<int64_t>(size)) return true;
    layout = BitmapLayout();
    return false;
}

// `row` counts in storage order, so row 0 is the bottom line unless the layout is top-down. The
// caller keeps `x` and `row` inside a layout that was checked against the data.
uint32_t pixelValue(const BitmapLayout& layout, const uint8_t* data, int32_t x, int32_t row) {
    const uint8_t* line =
        data + layout.pixelOffset + static_cast<size_t>(row) * static_cast<size_t>(layout.stride);
    switch (layout.bitsPerPixel) {
        case 1:
            // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted right by 5. At
            // 4 bits, an even x likewise takes the high half of its byte.
            return (line[x / 8] >> (7 - x % 8)) & 1;
        case 4:
            return (line[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
        case 8:
            return line[x];
        case 16:
            return readU16(line + 2 * x);
        case 24: {
            const uint8_t* p = line + 3 * static_cast<size_t>(x);
            // The first stored byte, blue, becomes the highest: bytes 10, 20, 30 (hex) give
            // 0x102030. A transparent colour must use this same order to match. The 32-bit case
            // below ignores the fourth byte.
            return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
        default: {
            const uint8_t* p = line + 4 * static_cast<size_t>(x);
            return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    }
}

// Builds 1-bit rows in the source's storage order, with a set bit for each pixel equal to `index`.
// These rows have their own padding: a width of 10 takes 4 bytes, and x = 10 in a wider image sets
// 0x20 in byte 1.
std::vector<uint8_t> transparencyMask(const BitmapLayout& layout, const uint8_t* data, uint32_t index) {
    const size_t stride = static_cast<size_t>((layout.width + 31) / 32) * 4;
    std::vector<uint8_t> rows(stride * static_cast<size_t>(layout.height), 0);
    for (int32_t row = 0; row < layout.height; ++row) {
        uint8_t* out = rows.data() + stride * static_cast<size_t>(row);
        for (int32_t x = 0; x < layout.width; ++x)
            if (pixelValue(layout, data, x, row) == index)
                out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    return rows;
}

bool Bitmap::loadMemory(const String& bytes) {
    clear();
    BitmapLayout layout;
    if (!readBitmapLayout(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.length()),
                          layout))
        return false;
    bytes_ = bytes;
    layout_ = layout;
    return true;
}

bool Bitmap::loadFileBytes(const String& file) {
    clear();
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    if (file.length() < kBitmapFileHeaderSize || readU16(p) != kBitmapSignature) return false;
    // The size field says how long the file is; a file cut short is refused by the layout check.
    const uint32_t fileSize = readU32(p + 2);
    if (fileSize < static_cast<uint32_t>(kBitmapFileHeaderSize)) return false;
    const int32_t available = file.length() - kBitmapFileHeaderSize;
    // The smaller of the announced and the present length counts. With 100 bytes present, 86
    // follow the 14-byte file header: a size field of 200 keeps all 86, one of 60 keeps 46 and
    // drops the rest.
    const auto length =
        static_cast<int32_t>(fileSize - kBitmapFileHeaderSize < static_cast<uint32_t>(available)
                                 ? fileSize - kBitmapFileHeaderSize
                                 : static_cast<uint32_t>(available));
    return loadMemory(file.substr(kBitmapFileHeaderSize, length));
}

void Bitmap::clear() {
    *this = Bitmap();
}

// Rebuilds the file header from the layout instead of keeping the one that was loaded, so a bitmap
// that came through `loadMemory` can be written as a file too.
String Bitmap::fileBytes() const {
    std::vector<uint8_t> header(kBitmapFileHeaderSize, 0);
    putU16(header, 0, kBitmapSignature);
    putU32(header, 2, static_cast<uint32_t>(kBitmapFileHeaderSize + bytes_.length()));
    putU32(header, 10, static_cast<uint32_t>(kBitmapFileHeaderSize + layout_.pixelOffset));
    String out(reinterpret_cast<const char*>(header.data()), kBitmapFileHeaderSize);
    return out.append(bytes_);
}

// The index is a palette index up to 8 bits per pixel and a value as `pixelValue` returns it above
// that; a negative one means no transparency. `maskRows_` depends on it and must be dropped here,
// or the old mask would be served again.
void Bitmap::setTransparentIndex(int32_t index) {
    transparentIndex_ = index;
    drawingReady_ = false;
    maskRows_.clear();
    maskHeader_.clear();
}

void Bitmap::prepareDrawing() {
    if (drawingReady_ || empty()) return;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes_.data());
    const BitmapLayout& l = layout_;
    const uint8_t* masks = l.compression == kCompressionBitFields ? data + kInfoHeaderSize : nullptr;
    const size_t paletteAt =
        static_cast<size_t>(l.compression == kCompressionBitFields ? kBitFieldsHeaderSize : kInfoHeaderSize);
    // The result has an info header whatever the source had. Copying 3 bytes per entry into slots
    // of 4 converts a core palette and leaves the fourth byte 0. `entries` must be at least
    // `paletteEntries`, or the copy would run past the header's buffer.
    auto header = [&](int32_t entries) {
        std::vector<uint8_t> h = infoHeader(l.width, l.topDown ? -l.height : l.height, l.bitsPerPixel,
                                            l.compression, entries, masks);
        for (int32_t i = 0; i < l.paletteEntries; ++i)
            std::memcpy(
                h.data() + paletteAt + 4 * static_cast<size_t>(i),
                data + l.headerSize + static_cast<size_t>(i) * static_cast<size_t>(l.paletteEntrySize), 3);
        return h;
    };
    drawingHeader_ = header(l.paletteEntries);
    transparentRows_.clear();
    const bool indexed = l.bitsPerPixel <= 8;
    if (transparentIndex_ < 0) {
        transparentHeader_ = drawingHeader_;
    } else if (indexed) {
        // The transparent entry must exist to be made black: the palette grows to include it.
        const bool possible = transparentIndex_ < (1 << l.bitsPerPixel);
        // With 10 entries at 4 bits and index 12, the palette grows to 13, entries 10 to 12 being
        // black. An index of 16 cannot occur in such pixels, so the palette is left as it is.
        transparentHeader_ =
            header(possible ? std::max(l.paletteEntries, transparentIndex_ + 1) : l.paletteEntries);
        if (possible)
            std::memset(transparentHeader_.data() + paletteAt + 4 * static_cast<size_t>(transparentIndex_), 0,
                        4);
    } else {
        transparentHeader_ = drawingHeader_;
        const uint8_t* rows = data + l.pixelOffset;
        // Without a palette to change, the pixels themselves must turn black, so this case needs
        // its own copy of the rows; `bytes_` stays unchanged for `drawingPixels` and `fileBytes`.
        transparentRows_.assign(rows, rows + static_cast<size_t>(l.stride) * static_cast<size_t>(l.height));
        const size_t bytesPerPixel = static_cast<size_t>(l.bitsPerPixel / 8);
        for (int32_t row = 0; row < l.height; ++row)
            for (int32_t x = 0; x < l.width; ++x)
                if (pixelValue(l, data, x, row) == static_cast<uint32_t>(transparentIndex_))
                    std::memset(transparentRows_.data() +
                                    static_cast<size_t>(row) * static_cast<size_t>(l.stride) +
                                    bytesPerPixel * static_cast<size_t>(x),
                                0, bytesPerPixel);
    }
    drawingReady_ = true;
}

const std::vector<uint8_t>& Bitmap::drawingHeader() {
    prepareDrawing();
    return drawingHeader_;
}

const uint8_t* Bitmap::drawingPixels() const {
    return reinterpret_cast<const uint8_t*>(bytes_.data()) + layout_.pixelOffset;
}

const std::vector<uint8_t>& Bitmap::transparentHeader() {
    prepareDrawing();
    return transparentHeader_;
}

// The copied rows exist only for non-indexed pixels with a transparent colour; otherwise the
// original pixels serve, paired with `transparentHeader`. The pointer leads into this object's
// buffers and must be fetched again after a load or a new index.
const uint8_t* Bitmap::transparentPixels() {
    prepareDrawing();
    return transparentRows_.empty() ? drawingPixels() : transparentRows_.data();
}

const std::vector<uint8_t>& Bitmap::maskHeader() {
    if (maskHeader_.empty() && !empty()) {
        // The height keeps the source's sign because `transparencyMask` keeps its row order;
        // otherwise the mask would be upside down against the image.
        maskHeader_ = infoHeader(layout_.width, layout_.topDown ? -layout_.height : layout_.height, 1,
                                 kCompressionNone, 2, nullptr);
        // Entry 0 black, entry 1 white.
        putU32(maskHeader_, kInfoHeaderSize + 4, 0x00FFFFFF);
    }
    return maskHeader_;
}

const std::vector<uint8_t>& Bitmap::maskRows() {
    // With a negative index the cast gives a value above 0xFFFFFF, which `pixelValue` does not
    // return, so the mask has no bit set.
    if (maskRows_.empty() && !empty())
        maskRows_ = transparencyMask(layout_, reinterpret_cast<const uint8_t*>(bytes_.data()),
                                     static_cast<uint32_t>(transparentIndex_));
    return maskRows_;
}

}  // namespace halvorn
