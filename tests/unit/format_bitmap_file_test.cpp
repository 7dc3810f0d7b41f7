// The .BMP file form of the script's background bitmap: where the pixels start for each header
// kind and palette, refused headers, and the 14-byte file header.
#include "format/bitmap_file.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

void put(String& s, int32_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) s.at(at + i) = static_cast<char>(v >> (8 * i) & 0xFF);
}

// A bitmap of `headerSize` bytes of header with the given bit count, colours used and compression,
// followed by `rest` bytes of palette and pixels.
String bitmap(uint32_t headerSize, uint32_t bits, uint32_t coloursUsed, uint32_t compression, int32_t rest) {
    String b;
    b.resize(static_cast<int32_t>(headerSize == 12 ? 12 : 40) + rest);
    put(b, 0, headerSize, 4);
    if (headerSize == 12) {
        put(b, 10, bits, 2);
    } else {
        put(b, 14, bits, 2);
        put(b, 16, compression, 4);
        put(b, 32, coloursUsed, 4);
    }
    return b;
}

TEST(BitmapFile, PixelOffsetByHeaderKindAndPalette) {
    struct Case {
        String bytes;
        int32_t offset;
    } cases[] = {
        {bitmap(40, 24, 0, 0, 12), 40},                 // true colour: no palette
        {bitmap(40, 8, 0, 0, 1024 + 4), 40 + 256 * 4},  // 8 bits, all 256 colours
        {bitmap(40, 8, 16, 0, 64 + 4), 40 + 16 * 4},    // only the colours it uses
        {bitmap(40, 1, 0, 0, 8 + 4), 48},
        {bitmap(40, 16, 0, 3, 12 + 8), 52},          // bit fields: three masks after the header
        {bitmap(12, 4, 0, 0, 48 + 4), 12 + 16 * 3},  // core header, 3-byte entries
        {bitmap(12, 24, 0, 0, 3), 12},
        {bitmap(108, 24, 0, 0, 100), -1},      // other header kinds are refused
        {bitmap(40, 8, 0, 0, 100), -1},        // a palette beyond the bytes
        {bitmap(40, 8, 100000, 0, 4000), -1},  // a colour count no palette has
        {String("\x28\0\0", 3), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(bitmapPixelOffset(c.bytes), c.offset) << c.bytes.length();
}

TEST(BitmapFile, FileHeaderInFrontOfTheBitmapBytes) {
    const String dib = bitmap(40, 8, 2, 0, 8 + 4);
    const String file = bitmapFileImage(dib, bitmapPixelOffset(dib));
    ASSERT_EQ(file.length(), 14 + dib.length());
    const std::string expected("BM\x42\0\0\0\0\0\0\0\x3E\0\0\0", 14);  // 14 + 52 bytes; pixels at 14 + 48
    EXPECT_EQ(file.substr(0, 14).std(), expected);
    EXPECT_EQ(file.substr(14), dib);

    // Read back from the file: the header goes only when it states the file's size.
    EXPECT_EQ(bitmapFromFile(file), dib);
    EXPECT_EQ(bitmapFromFile(dib), dib);
    const String notAHeader("BMbitmap-bytes-beyond-fourteen");
    EXPECT_EQ(bitmapFromFile(notAHeader), notAHeader);
}

}  // namespace
}  // namespace halvorn
