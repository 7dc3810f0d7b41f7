// The bitmap file header, written in front of a device-independent bitmap.
#include "format/bitmap_file.h"

namespace halvorn {
namespace {

// The bytes are taken from the highest down, so each shift makes room for the next lower one: 28
// 00 00 00 gives 40. The cast keeps a char above 0x7F from sign-extending into the upper bits.
// Nothing is bounds-checked here, so callers test the length first.
uint32_t littleEndian(const String& bytes, int32_t at, int32_t width) {
    uint32_t v = 0;
    for (int32_t i = width - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

void putLittleEndian(String& out, uint32_t v, int32_t width) {
    for (int32_t i = 0; i < width; ++i) out.appendChar(static_cast<char>(v >> (8 * i) & 0xFF));
}

constexpr uint32_t kBitFieldsCompression = 3;
// More colours than 256 never make a palette; a larger count is damage.
constexpr uint32_t kMaxPaletteColours = 256;

}  // namespace

int32_t bitmapPixelOffset(const String& bitmap) {
    if (bitmap.length() < 4) return -1;
    const uint32_t headerSize = littleEndian(bitmap, 0, 4);
    uint32_t bits = 0;
    uint32_t colours = 0;
    int32_t entrySize = 0;
    int32_t header = 0;
    if (headerSize == kCoreHeaderSize && bitmap.length() >= kCoreHeaderSize) {
        bits = littleEndian(bitmap, 10, 2);
        // A core header states no colour count, so the bit depth decides: 8 bits give 256 entries
        // and an offset of 12 + 256 * 3 = 780. From 16 bits up there is no palette, which also
        // keeps the shift in range.
        colours = bits < 16 ? 1u << bits : 0;
        entrySize = 3;
        header = kCoreHeaderSize;
    } else if (headerSize == kInfoHeaderSize && bitmap.length() >= kInfoHeaderSize) {
        bits = littleEndian(bitmap, 14, 2);
        colours = littleEndian(bitmap, 32, 4);
        if (colours == 0 && bits < 16) colours = 1u << bits;
        entrySize = 4;
        // Only 40 bytes are known to exist at this point; the masks' 12 more are covered by the
        // final comparison with the length.
        header =
            littleEndian(bitmap, 16, 4) == kBitFieldsCompression ? kBitFieldsHeaderSize : kInfoHeaderSize;
    } else {
        return -1;
    }
    // This also refuses depths of 9 to 15 bits without a count, since 1 << 9 is already 512.
    if (colours > kMaxPaletteColours) return -1;
    const int64_t offset = header + static_cast<int64_t>(colours) * entrySize;
    return offset <= bitmap.length() ? static_cast<int32_t>(offset) : -1;
}

// The offset is written without a test, so the caller must have ruled out -1.
String bitmapFileImage(const String& bitmap, int32_t pixelOffset) {
    String out("BM");
    putLittleEndian(out, static_cast<uint32_t>(kBitmapFileHeaderSize + bitmap.length()), 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, static_cast<uint32_t>(kBitmapFileHeaderSize + pixelOffset), 4);
    out.append(bitmap);
    return out;
}

String bitmapFromFile(const String& file) {
    if (file.length() <= kBitmapFileHeaderSize || file[0] != 'B' || file[1] != 'M' ||
        littleEndian(file, 2, 4) != static_cast<uint32_t>(file.length()))
        return file;
    return file.substr(kBitmapFileHeaderSize);
}

}  // namespace halvorn
