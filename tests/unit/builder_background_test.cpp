// The project's [background]: the .bmp a publisher gives becomes the bitmap bytes the stub reads,
// and the colour, size, position and transparency keys are checked and named when wrong.
#include <gtest/gtest.h>

#include <string>

#include "bitmap_fixture.h"
#include "builder/background_bitmap.h"
#include "builder/build_error.h"
#include "builder/project.h"
#include "format/bitmap.h"
#include "installer_fixture.h"

namespace halvorn::builder {
namespace {

using test::Dib;

std::vector<uint8_t> asVector(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A file as image tools write it: a 124-byte header (the info header's 40 bytes, masks, colour
// space) and `gap` bytes between palette and rows.
std::vector<uint8_t> v5File(const Dib& dib, int32_t paletteBytes, size_t gap) {
    // The Dib's bytes start with its 40-byte header, then come the palette, if there is one, and
    // the rows. The function cuts at 40 and at 40 + paletteBytes, so paletteBytes has to match the
    // Dib exactly: whatever follows the second cut is written as rows.
    std::vector<uint8_t> bytes = dib.bytes();
    std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 40);
    // The 84 added bytes are filler that is not zero, so a converter that let any of them through
    // would differ from the expected bytes. Setting the first byte to 124 changes the header's own
    // length field, whose upper bytes are already zero.
    header.resize(124, 0x5A);
    header[0] = 124;
    std::vector<uint8_t> file;
    file.reserve(14 + header.size() + bytes.size() + gap + 7);
    file.push_back('B');
    file.push_back('M');
    // The file header's size and reserved fields stay zero. Only the row offset at byte 10 is
    // filled in later, when the position of the rows is known.
    file.resize(14, 0);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), bytes.begin() + 40, bytes.begin() + 40 + paletteBytes);
    file.insert(file.end(), gap, 0xEE);
    // For the 5 by 3 picture below, with 16 palette bytes and a gap of 10, the rows start at 14 +
    // 124 + 16 + 10 = 164.
    const auto rowsAt = static_cast<uint32_t>(file.size());
    file.insert(file.end(), bytes.begin() + 40 + paletteBytes, bytes.end());
    file.insert(file.end(), 7, 0xCC);  // a colour profile after the rows
    // The row offset is stored little-endian in bytes 10 to 13, so 164 becomes A4 00 00 00.
    for (int i = 0; i < 4; ++i) file[10 + i] = static_cast<uint8_t>(rowsAt >> (8 * i));
    return file;
}

TEST(BuilderBackgroundBitmap, FilesBecomeTheBytesTheStubReads) {
    std::string problem;
    // A plain file: the 14-byte header goes, the rest stays as it is.
    Dib plain(3, 2, 24);
    plain.pixel(2, 1, 0x123456);
    EXPECT_EQ(storedBitmap(plain.fileBytes(), problem), plain.string());

    // A 124-byte header with a gap before the rows and data after them: the info header, the
    // palette and the rows, nothing else.
    Dib indexed(5, 3, 8);
    // Four palette colours of 4 bytes each make the 16 palette bytes passed to v5File. Pixel and
    // colour use the last entry, 3, so a palette cut short would show.
    indexed.colours(4).paletteEntry(3, 0x00FF00).index(4, 2, 3);
    const String stored = storedBitmap(v5File(indexed, 16, 10), problem);
    // The expected bytes begin with a 40-byte header, so the length field must go back from 124 to
    // 40 as well.
    EXPECT_EQ(stored, indexed.string()) << problem;
    Bitmap bitmap;
    EXPECT_TRUE(bitmap.loadMemory(stored));

    // The masks of a bit-field picture stay behind the 40 bytes.
    Dib fields = Dib(2, 2, 32).bitFields();
    fields.pixel(1, 1, 0xABCDEF);
    // The rows must start right after the 124-byte header here, so the file is built from a
    // picture without masks, with no palette and no gap. The masks are then patched into the
    // header itself.
    std::vector<uint8_t> fieldsFile = v5File(Dib(2, 2, 32), 0, 0);
    // A v5 header holds the masks at 40..52 and compression 3 at 16.
    fieldsFile[14 + 16] = 3;
    for (size_t i = 0; i < 12; ++i) fieldsFile[14 + 40 + i] = fields.bytes()[40 + i];
    // Four pixels of 4 bytes make 16 row bytes. They lie at 14 + 124 in the file, but at 40 + 12 =
    // 52 in the expected bytes, behind the three masks.
    for (size_t i = 0; i < 16; ++i) fieldsFile[14 + 124 + i] = fields.bytes()[52 + i];
    EXPECT_EQ(storedBitmap(fieldsFile, problem), fields.string()) << problem;
}

TEST(BuilderBackgroundBitmap, WhatIsNoUsableBitmapIsRefusedWithTheReason) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* reason;
    };
    std::vector<uint8_t> shortHeader = v5File(Dib(1, 1, 24), 0, 0);
    // Of the 60 bytes left, 14 are the file header, so the info header still claims 124 bytes but
    // has only 46.
    shortHeader.resize(60);
    Dib rle(2, 2, 8);
    // Offset 16 is the compression field, and 1 stands for run-length rows at 8 bits per pixel.
    rle.set32(16, 1);
    std::vector<uint8_t> cut = Dib(4, 4, 24).fileBytes();
    // A row of four 24-bit pixels is 12 bytes and needs no padding, so the three bytes cut off are
    // a real pixel.
    cut.resize(cut.size() - 3);
    const Case cases[] = {
        {"a PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, "a PNG picture"},
        {"a text", asVector("hello, this is no picture"), "not a .bmp file"},
        {"run-length rows", rle.fileBytes(), "an unsupported or damaged bitmap"},
        {"rows cut short", cut, "rows are cut short"},
        {"a cut 124-byte header", shortHeader, "header is cut short"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case keeps the reason of an earlier refusal from satisfying a
        // later one.
        std::string problem;
        EXPECT_TRUE(storedBitmap(c.file, problem).empty()) << c.name;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.name << ": " << problem;
    }
}

class BuilderBackgroundKeys : public InstallerProjectTest {};

TEST_F(BuilderBackgroundKeys, BitmapKeysTakeTheirDefaultsAndTransparentColours) {
    write("files/back.bmp", Dib(4, 4, 24).fileString().std());
    Project p = project(
        "[product]\nname = \"A\"\n[background]\nbitmap = \"files/back.bmp\"\nbitmap_tpi = \"#FF00FF\"\n");
    EXPECT_EQ(p.settings.backgroundBitmap, Dib(4, 4, 24).string());
    EXPECT_EQ(p.settings.bitmapSize, 100) << "a picture without a size covers the window";
    // Red and blue are equal in this colour, so the stored number is the same in either channel
    // order.
    EXPECT_EQ(p.settings.bitmapTPI, 0xFF00FF);
    p = project("[product]\nname = \"A\"\n[background]\nbitmap = \"files/back.bmp\"\nbitmap_size = 30\n");
    EXPECT_EQ(p.settings.bitmapSize, 30);
    EXPECT_EQ(project("[product]\nname = \"A\"\n").settings.bitmapSize, 0);
}

TEST_F(BuilderBackgroundKeys, WrongKeysAreNamed) {
    // The depth of the bitmap decides what bitmap_tpi may be: a palette index for the 8-bit
    // picture, a colour for the 24-bit one. Both are needed to reach both messages.
    write("files/back.bmp", Dib(4, 4, 8).fileString().std());
    write("files/back24.bmp", Dib(4, 4, 24).fileString().std());
    write("files/picture.png", std::string("\x89PNG\r\n\x1a\n....", 12));
    // The out-of-range values mostly sit just past a limit: 101 for a size up to 100, 256 for a
    // palette index, and 16777216, which is 0xFFFFFF + 1, for a colour.
    const std::pair<const char*, const char*> cases[] = {
        {"title_position = 7", "background.title_position: the value 7 lies outside 0 to 6"},
        {"subtitle_position = 9", "background.subtitle_position: the value 9 lies outside 0 to 6"},
        {"stretch_mode = 4", "background.stretch_mode: the value 4 lies outside 0 to 3"},
        {"bitmap_size = 101", "background.bitmap_size: the value 101 lies outside 0 to 100"},
        {"title_size = 0.0", "background.title_size: expected a size factor above 0"},
        {"subtitle_size = -1.5", "background.subtitle_size: expected a size factor above 0"},
        {"title_size = 11.0", "background.title_size: expected a size factor above 0 and at most 10"},
        {"title_color = \"#12345\"", "background.title_color: expected a colour as \"#RRGGBB\""},
        {"bottom_color = 16777216", "background.bottom_color: the value 16777216 lies outside"},
        {"subtitle_color = \"red\"", "background.subtitle_color: expected a colour"},
        {"bitmap = \"files/picture.png\"", "background.bitmap: \"files/picture.png\" is a PNG picture"},
        {"bitmap = \"files/missing.bmp\"", "background.bitmap: cannot read"},
        {"bitmap = \"files/back.bmp\"\nbitmap_tpi = 256",
         "background.bitmap_tpi: expected a palette index from 0 to 255"},
        {"bitmap = \"files/back.bmp\"\nbitmap_tpi = \"#FF00FF\"",
         "background.bitmap_tpi: expected a palette index"},
        {"bitmap = \"files/back24.bmp\"\nbitmap_tpi = 16777216", "background.bitmap_tpi: the value 16777216"},
        {"bitmap_tpi = 5", "background.bitmap_tpi: a transparent index needs a bitmap"},
    };
    for (const auto& [keys, expected] : cases) {
        // If the project is accepted, this text stays in place and the comparison below fails with
        // "got: no error".
        std::string message = "no error";
        try {
            project(std::string("[product]\nname = \"A\"\n[background]\n") + keys + "\n");
        } catch (const BuildError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(expected), std::string::npos) << keys << "\ngot: " << message;
    }
}

}  // namespace
}  // namespace halvorn::builder
