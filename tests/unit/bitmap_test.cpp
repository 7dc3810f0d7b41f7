// The bitmap reader's checks (every header kind, palettes, row order, each malformed case
// refused), the transparency mask and the file form.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bitmap_fixture.h"
#include "format/bitmap.h"

namespace halvorn {
namespace {

using test::Dib;

BitmapLayout layoutOf(const std::vector<uint8_t>& bytes, bool& ok) {
    BitmapLayout l;
    ok = readBitmapLayout(bytes.data(), bytes.size(), l);
    return l;
}

TEST(BitmapLayoutTest, EachHeaderKindGivesItsShape) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t width, height, bits, entries, entrySize, pixelOffset, stride;
        bool topDown;
    };
    const Case cases[] = {
        // 40-byte header, 0 colours used below 16 bits: 2^bits entries of 4 bytes.
        {"info 8-bit", Dib(3, 2, 8).bytes(), 3, 2, 8, 256, 4, 40 + 1024, 4, false},
        {"info 4-bit, 5 colours used", Dib(5, 1, 4).colours(5).bytes(), 5, 1, 4, 5, 4, 40 + 20, 4, false},
        {"info 1-bit", Dib(33, 1, 1).bytes(), 33, 1, 1, 2, 4, 48, 8, false},
        {"info 24-bit, no palette", Dib(2, 3, 24).bytes(), 2, 3, 24, 0, 4, 40, 8, false},
        {"info 24-bit with an optional palette", Dib(1, 1, 24).colours(3).bytes(), 1, 1, 24, 3, 4, 52, 4,
         false},
        {"info 16-bit", Dib(3, 1, 16).bytes(), 3, 1, 16, 0, 4, 40, 8, false},
        {"bit fields 32-bit", Dib(1, 1, 32).bitFields().bytes(), 1, 1, 32, 0, 4, 52, 4, false},
        {"top-down rows", Dib(2, -4, 8).colours(2).bytes(), 2, 4, 8, 2, 4, 48, 4, true},
        // 12-byte core header: 3-byte entries, always 2^bits of them.
        {"core 8-bit", Dib(2, 2, 8).core().bytes(), 2, 2, 8, 256, 3, 12 + 768, 4, false},
        {"core 24-bit", Dib(3, 1, 24).core().bytes(), 3, 1, 24, 0, 3, 12, 12, false},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const BitmapLayout l = layoutOf(c.bytes, ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(l.width, c.width) << c.name;
        EXPECT_EQ(l.height, c.height) << c.name;
        EXPECT_EQ(l.bitsPerPixel, c.bits) << c.name;
        EXPECT_EQ(l.paletteEntries, c.entries) << c.name;
        EXPECT_EQ(l.paletteEntrySize, c.entrySize) << c.name;
        EXPECT_EQ(l.pixelOffset, c.pixelOffset) << c.name;
        EXPECT_EQ(l.stride, c.stride) << c.name;
        EXPECT_EQ(l.topDown, c.topDown) << c.name;
    }
}

TEST(BitmapLayoutTest, MalformedBitmapsAreRefused) {
    using Edit = std::function<void(Dib&)>;
    struct Case {
        const char* name;
        Dib dib;
        Edit edit;
    };
    const Case cases[] = {
        {"108-byte header (the builder converts those)", Dib(1, 1, 24), [](Dib& d) { d.set32(0, 108); }},
        {"header size 0", Dib(1, 1, 24), [](Dib& d) { d.set32(0, 0); }},
        {"the file header left on", Dib(1, 1, 24), [](Dib& d) { d.prependFileHeader(); }},
        {"zero width", Dib(1, 1, 24), [](Dib& d) { d.set32(4, 0); }},
        {"negative width", Dib(1, 1, 24), [](Dib& d) { d.set32(4, 0xFFFFFFFF); }},
        {"zero height", Dib(1, 1, 24), [](Dib& d) { d.set32(8, 0); }},
        {"smallest int height", Dib(1, 1, 24), [](Dib& d) { d.set32(8, 0x80000000); }},
        {"two planes", Dib(1, 1, 24), [](Dib& d) { d.set16(12, 2); }},
        {"7 bits per pixel", Dib(1, 1, 24), [](Dib& d) { d.set16(14, 7); }},
        {"run-length compression", Dib(2, 2, 8), [](Dib& d) { d.set32(16, 1); }},
        {"bit fields at 24 bits", Dib(1, 1, 24), [](Dib& d) { d.set32(16, 3); }},
        {"more colours than the depth has", Dib(1, 1, 4), [](Dib& d) { d.set32(32, 17); }},
        {"a palette of 257 at 24 bits", Dib(1, 1, 24), [](Dib& d) { d.set32(32, 257); }},
        {"huge colour count", Dib(1, 1, 8), [](Dib& d) { d.set32(32, 0x40000000); }},
        {"rows cut short by a byte", Dib(3, 3, 24), [](Dib& d) { d.truncate(1); }},
        {"palette cut short", Dib(1, 1, 8), [](Dib& d) { d.keep(40 + 100); }},
        {"width x height beyond the data", Dib(1, 1, 32), [](Dib& d) { d.set32(4, 0x7FFFFFFF); }},
        {"core header with 16 bits", Dib(1, 1, 24).core(), [](Dib& d) { d.set16(10, 16); }},
        {"core header cut short", Dib(1, 1, 24).core(), [](Dib& d) { d.keep(10); }},
        {"bit-field masks cut short", Dib(1, 1, 32).bitFields(), [](Dib& d) { d.keep(48); }},
        {"three bytes", Dib(1, 1, 24), [](Dib& d) { d.keep(3); }},
    };
    for (const Case& c : cases) {
        Dib d = c.dib;
        c.edit(d);
        bool ok = true;
        const BitmapLayout l = layoutOf(d.bytes(), ok);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(l.width, 0) << c.name;
        Bitmap bitmap;
        EXPECT_FALSE(bitmap.loadMemory(d.string())) << c.name;
        EXPECT_TRUE(bitmap.empty()) << c.name;
    }
}

TEST(BitmapTest, FileFormLoadsSavesAndIsCheckedLikeMemory) {
    const Dib dib = Dib(2, 2, 24).pixel(0, 0, 0x112233);
    const String file = dib.fileString();
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.loadFileBytes(file));
    EXPECT_EQ(bitmap.bytes(), dib.string());
    EXPECT_EQ(bitmap.fileBytes(), file);
    EXPECT_EQ(bitmap.width(), 2);

    // No "BM", a size field below the header, a size field cutting the rows: refused.
    String noSignature = file;
    noSignature.at(0) = 'X';
    EXPECT_FALSE(bitmap.loadFileBytes(noSignature));
    String tiny = file;
    tiny.at(2) = 10;
    EXPECT_FALSE(bitmap.loadFileBytes(tiny));
    String cut = file;
    cut.at(2) = static_cast<char>(file.length() - 1);
    EXPECT_FALSE(bitmap.loadFileBytes(cut));
    // Bytes beyond the size field's length are not part of the bitmap.
    String longer = file;
    longer.append("trailing");
    ASSERT_TRUE(bitmap.loadFileBytes(longer));
    EXPECT_EQ(bitmap.bytes(), dib.string());
}

TEST(BitmapTest, MaskMarksThePixelsOfTheTransparentIndex) {
    // 10 x 2 at 8 bits; row 0 is the bottom row as stored. Index 5 at x = 0, 3 and 9 of the
    // bottom row and x = 8 of the top row.
    Dib dib(10, 2, 8);
    dib.colours(6);
    for (int x : {0, 3, 9}) dib.index(x, 0, 5);
    dib.index(8, 1, 5);
    const std::vector<uint8_t> bytes = dib.bytes();
    bool ok = false;
    const BitmapLayout l = layoutOf(bytes, ok);
    ASSERT_TRUE(ok);
    const std::vector<uint8_t> mask = transparencyMask(l, bytes.data(), 5);
    ASSERT_EQ(mask.size(), 8u);  // two rows of 4 bytes
    EXPECT_EQ(mask[0], 0x90);    // x 0 and 3
    EXPECT_EQ(mask[1], 0x40);    // x 9
    EXPECT_EQ(mask[4], 0x00);
    EXPECT_EQ(mask[5], 0x80);  // x 8 of the second row

    // Values by depth: 4-bit nibbles high first, the 16-bit word, 24- and 32-bit 0x00BBGGRR.
    Dib four(3, 1, 4);
    four.index(1, 0, 0xA);
    const auto fourBytes = four.bytes();
    const BitmapLayout l4 = layoutOf(fourBytes, ok);
    EXPECT_EQ(pixelValue(l4, fourBytes.data(), 1, 0), 0xAu);
    EXPECT_EQ(pixelValue(l4, fourBytes.data(), 0, 0), 0u);
    Dib deep(2, 1, 24);
    deep.pixel(1, 0, 0x00ABCDEF);
    const auto deepBytes = deep.bytes();
    const BitmapLayout l24 = layoutOf(deepBytes, ok);
    EXPECT_EQ(pixelValue(l24, deepBytes.data(), 1, 0), 0x00ABCDEF);
    Dib word(2, 1, 16);
    word.set16(40 + 2, 0x7C1F);
    const auto wordBytes = word.bytes();
    const BitmapLayout l16 = layoutOf(wordBytes, ok);
    EXPECT_EQ(pixelValue(l16, wordBytes.data(), 1, 0), 0x7C1Fu);
}

TEST(BitmapTest, TransparentDrawingBlackensTheTransparentColourButKeepsTheBytes) {
    // A 4-bit picture of 3 colours: index 5 lies beyond its palette, which grows to include it.
    Dib dib(2, 1, 4);
    dib.colours(3).paletteEntry(0, 0x0000FF).paletteEntry(1, 0x00FF00).paletteEntry(2, 0xFF0000);
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.loadMemory(dib.string()));
    bitmap.setTransparentIndex(5);
    const std::vector<uint8_t>& header = bitmap.transparentHeader();
    ASSERT_EQ(header.size(), 40u + 6 * 4);
    EXPECT_EQ(header[32], 6);  // colours used
    EXPECT_EQ(std::vector<uint8_t>(header.begin() + 40, header.begin() + 44),
              (std::vector<uint8_t>{0, 0, 0xFF, 0}));  // entry 0 as given: B, G, R, 0
    EXPECT_EQ(std::vector<uint8_t>(header.begin() + 60, header.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(bitmap.bytes(), dib.string());
    // Drawn as it is (tiles), the picture keeps its own palette.
    EXPECT_EQ(bitmap.drawingHeader().size(), 40u + 3 * 4);
    // An index within the palette is made black in place.
    bitmap.setTransparentIndex(1);
    EXPECT_EQ(std::vector<uint8_t>(bitmap.transparentHeader().begin() + 44, bitmap.transparentHeader().end()),
              (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0, 0, 0}));
    EXPECT_EQ(bitmap.drawingHeader()[45], 0xFF);

    // Without a palette the transparent pixels of a copy turn black.
    Dib deep(2, 1, 24);
    deep.pixel(0, 0, 0xFF00FF).pixel(1, 0, 0x123456);
    Bitmap picture;
    ASSERT_TRUE(picture.loadMemory(deep.string()));
    picture.setTransparentIndex(0xFF00FF);
    const uint8_t* rows = picture.transparentPixels();
    EXPECT_EQ(rows[0] | rows[1] | rows[2], 0);
    EXPECT_EQ(rows[3], 0x12);  // B of 0x123456 (0x00BBGGRR)
    EXPECT_EQ(picture.drawingPixels()[0], 0xFF);
    EXPECT_EQ(picture.bytes(), deep.string());
    ASSERT_EQ(picture.maskRows().size(), 4u);
    EXPECT_EQ(picture.maskRows()[0], 0x80);
    // The mask's palette: black, then white.
    const std::vector<uint8_t>& maskHeader = picture.maskHeader();
    ASSERT_EQ(maskHeader.size(), 48u);
    EXPECT_EQ(maskHeader[14], 1);
    EXPECT_EQ(maskHeader[40] | maskHeader[41] | maskHeader[42], 0);
    EXPECT_EQ(maskHeader[44] & maskHeader[45] & maskHeader[46], 0xFF);
}

TEST(BitmapTest, CoreHeaderDrawsThroughAnInfoHeaderWithFourByteEntries) {
    Dib dib = Dib(1, 1, 1).core();
    dib.paletteEntry(1, 0x010203);
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.loadMemory(dib.string()));
    const std::vector<uint8_t>& header = bitmap.drawingHeader();
    ASSERT_EQ(header.size(), 40u + 2 * 4);
    EXPECT_EQ(header[0], 40);
    EXPECT_EQ(std::vector<uint8_t>(header.begin() + 44, header.end()), (std::vector<uint8_t>{1, 2, 3, 0}));
}

}  // namespace
}  // namespace halvorn
