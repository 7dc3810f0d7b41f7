// Preparing a project's background picture for the script.
#include "builder/background_bitmap.h"

#include <cstring>

#include "format/bitmap.h"

namespace halvorn::builder {
namespace {

constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kV5HeaderSize = 124;
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Assembles a little-endian value from single bytes, so p may be unaligned but needs four readable
// bytes. The casts come before the shifts because a byte shifted by 24 as an int could reach the
// sign bit.
uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Rebuilds the file as header, palette and rows without gaps or trailing bytes. On failure it
// returns an empty String and puts the reason in problem.
String storedBitmap(const std::vector<uint8_t>& file, std::string& problem) {
    const uint8_t* p = file.data();
    const size_t size = file.size();
    if (size >= 8 && std::memcmp(p, kPngSignature, 8) == 0) {
        problem = "a PNG picture; save it as a .bmp (for example: convert picture.png BMP3:picture.bmp)";
        return String();
    }
    // The extra 4 bytes guarantee that the header's size field can be read below.
    if (size < static_cast<size_t>(kBitmapFileHeaderSize) + 4 || p[0] != 'B' || p[1] != 'M') {
        problem = "not a .bmp file (it does not start with \"BM\")";
        return String();
    }
    const uint8_t* header = p + kBitmapFileHeaderSize;
    const size_t available = size - kBitmapFileHeaderSize;
    const uint32_t headerSize = readU32(header);
    // The header as the stub reads it, and where the palette follows it in the file. The newer
    // kinds begin with the info header and hold the bit-field masks inside; the 40-byte kind has
    // them behind it.
    std::vector<uint8_t> bytes;
    size_t paletteAt = 0;
    if (headerSize == kV4HeaderSize || headerSize == kV5HeaderSize) {
        if (available < headerSize) {
            problem = "the bitmap header is cut short";
            return String();
        }
        const bool masks = readU32(header + 16) == kCompressionBitFields;
        bytes.assign(header, header + (masks ? kBitFieldsHeaderSize : kInfoHeaderSize));
        // Shrinks the size field to match the shortened header. One byte is enough, since 108 and
        // 124 both leave the upper three bytes zero.
        bytes[0] = kInfoHeaderSize;
        paletteAt = headerSize;
    } else {
        // Zero means that nothing has been copied yet, so the insert below takes the header along
        // with everything after it.
        paletteAt = 0;
    }
    bytes.insert(bytes.end(), header + paletteAt, header + available);
    BitmapLayout shape;
    if (!readBitmapHeader(bytes.data(), bytes.size(), shape)) {
        problem = "an unsupported or damaged bitmap (uncompressed, 1, 4, 8, 16, 24 or 32 bits per pixel)";
        return String();
    }
    // The rows start where the file header says, which may leave a gap behind the palette.
    const size_t paletteEnd = paletteAt + static_cast<size_t>(shape.pixelOffset) -
                              (paletteAt == 0 ? 0 : static_cast<size_t>(shape.headerSize));
    // For a 124-byte header, if shape reports a header of 40 and pixels at 1064, the palette takes
    // 1024 bytes and ends at 1148 past the file header. A row offset that falls before that point
    // or beyond the file is replaced by the palette's end.
    size_t rowsAt = readU32(p + 10);
    if (rowsAt < kBitmapFileHeaderSize + paletteEnd || rowsAt > size)
        rowsAt = kBitmapFileHeaderSize + paletteEnd;
    // Cuts off whatever followed the palette, gap included, so the rows appended next start
    // exactly at pixelOffset.
    bytes.resize(static_cast<size_t>(shape.pixelOffset));
    bytes.insert(bytes.end(), p + rowsAt, p + size);
    BitmapLayout layout;
    if (!readBitmapLayout(bytes.data(), bytes.size(), layout)) {
        problem = "the bitmap's rows are cut short";
        return String();
    }
    // Drops any bytes after the last row.
    bytes.resize(static_cast<size_t>(layout.pixelOffset) +
                 static_cast<size_t>(layout.stride) * static_cast<size_t>(layout.height));
    return String(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

bool validTransparentIndex(const String& bitmap, int64_t index, std::string& problem) {
    // Accepted before the bitmap is looked at, so -1 passes even when there is no valid picture.
    if (index == -1) return true;
    BitmapLayout layout;
    if (!readBitmapLayout(reinterpret_cast<const uint8_t*>(bitmap.data()),
                          static_cast<size_t>(bitmap.length()), layout)) {
        problem = "a transparent index needs a bitmap";
        return false;
    }
    const int bits = layout.bitsPerPixel;
    // The limit is exclusive: 4 bits per pixel allow 0 to 15, and 16 bits allow up to 0xFFFF. Both
    // 24 and 32 bits stop at 0xFFFFFF, so a fourth byte can't be given.
    const int64_t limit = bits <= 8 ? (int64_t{1} << bits) : bits == 16 ? 0x10000 : 0x1000000;
    if (index < 0 || index >= limit) {
        problem = bits <= 8 ? "expected a palette index from 0 to " + std::to_string(limit - 1) + " (or -1)"
                  : bits == 16 ? "expected a 16-bit pixel value (or -1)"
                               : "expected a colour as \"#RRGGBB\" or a number up to 0xFFFFFF (or -1)";
        return false;
    }
    return true;
}

}  // namespace halvorn::builder
