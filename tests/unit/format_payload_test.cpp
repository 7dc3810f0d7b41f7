// The payload container's formats: header round trip and checks, scrambling, the PE section
// search and the uninstaller image's header edits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/checksum.h"
#include "format/payload_header.h"
#include "format/pe_image.h"

namespace halvorn {
namespace {

using Bytes = std::vector<uint8_t>;

// Every field passes the checks, with the last file size exactly at the accepted maximum, so a
// test that edits one field knows that a failure code comes from that edit. Magic and engine
// version keep the struct's defaults.
PayloadHeader sampleHeader() {
    PayloadHeader h;
    h.scriptLength = 1234;
    h.scriptKey = 0xDEADBEEF;
    h.stubChecksum = 0x01020304;
    h.sectionDataEnd = 99;
    h.fileSizes = {0, 7, kMaxFileSize};
    h.fileCount = 3;
    h.archiveLength = 4000;
    h.archiveChecksum = 0x55AA55AA;
    return h;
}

// The writer stores the fields as they stand, bad values included, and takes the count from
// `fileCount` rather than from the list. That is how the tests below get damaged headers.
Bytes written(const PayloadHeader& h) {
    ByteWriter w;
    writePayloadHeader(w, h);
    return w.take();
}

// The reader's return value is dropped because the failure code stays in the ByteReader; it is 0
// when all checks passed.
int readCode(const Bytes& bytes) {
    ByteReader r(bytes.data(), bytes.size());
    PayloadHeader h;
    readPayloadHeader(r, h);
    return r.failure();
}

TEST(PayloadHeaderTest, RoundTripKeepsEveryFieldAndPlacesTheScript) {
    const PayloadHeader h = sampleHeader();
    const Bytes bytes = written(h);
    // 36 fixed bytes, then 4 bytes for each of the three file sizes. The script block starts right
    // after them at 48, and the archive follows the 1234 script bytes at 1282.
    ASSERT_EQ(bytes.size(), 36u + 12u);
    ByteReader r(bytes.data(), bytes.size());
    PayloadHeader back;
    ASSERT_TRUE(readPayloadHeader(r, back));
    EXPECT_EQ(back, h);
    EXPECT_EQ(scriptBlockOffset(back), 48);
    EXPECT_EQ(archiveOffset(back), 48 + 1234);
}

TEST(PayloadHeaderTest, EachCheckGivesItsCodeInTheStubsOrder) {
    struct Case {
        const char* what;
        void (*edit)(PayloadHeader&);
        // The code left in the reader, 0 for an accepted header.
        int code;
    };
    const Case cases[] = {
        {"good", [](PayloadHeader&) {}, 0},
        {"magic", [](PayloadHeader& h) { h.magic ^= 1; }, 20},
        {"old engine", [](PayloadHeader& h) { h.engineVersion = 1500; }, 0},
        {"newer engine", [](PayloadHeader& h) { h.engineVersion = 2201; }, kNewerEngineCode},
        {"script length 0", [](PayloadHeader& h) { h.scriptLength = 0; }, 22},
        {"script length max", [](PayloadHeader& h) { h.scriptLength = kScriptLengthLimit - 1; }, 0},
        {"script length limit", [](PayloadHeader& h) { h.scriptLength = kScriptLengthLimit; }, 22},
        {"section data end", [](PayloadHeader& h) { h.sectionDataEnd = -1; }, 45},
        {"file count", [](PayloadHeader& h) { h.fileCount = -1; }, 27},
        {"archive length", [](PayloadHeader& h) { h.archiveLength = -1; }, 29},
        {"file size", [](PayloadHeader& h) { h.fileSizes[2] = kMaxFileSize + 1; }, 28},
        {"negative size", [](PayloadHeader& h) { h.fileSizes[0] = -1; }, 28},
        // The first failing check decides, so a bad magic hides everything after it.
        {"magic before length",
         [](PayloadHeader& h) {
             h.magic = 0;
             h.scriptLength = 0;
         },
         20},
        {"file count before sizes",
         [](PayloadHeader& h) {
             // Both values are bad: the archive length alone gives 29 and the size alone 28.
             // Getting 29 shows that the length is checked before the sizes in the list.
             h.archiveLength = -5;
             h.fileSizes[0] = -1;
         },
         29},
    };
    for (const Case& c : cases) {
        PayloadHeader h = sampleHeader();
        c.edit(h);
        EXPECT_EQ(readCode(written(h)), c.code) << c.what;
    }
}

TEST(PayloadHeaderTest, FileCountBeyondTheDataIsRefusedBeforeSizingTheList) {
    Bytes bytes = written(sampleHeader());
    // The count is little-endian at offset 24, so these four bytes make 0x7FFFFFFF. It is positive
    // and passes a sign check; only comparing it with the 12 bytes left after the fixed part
    // refuses it, before a list of about 8 GB is sized.
    bytes[24] = 0xFF;  // FileCount 0x..FF: far more sizes than bytes
    bytes[25] = 0xFF;
    bytes[26] = 0xFF;
    bytes[27] = 0x7F;
    EXPECT_EQ(readCode(bytes), 27);
    // A header cut short yields zeros: the magic is then wrong.
    EXPECT_EQ(readCode(Bytes{0xE5, 0x3D}), 20);
}

TEST(PayloadHeaderTest, EngineVersionBoundaryAndMessage) {
    // 2200 is the last version accepted. The comparison is signed, so a negative version counts as
    // old and passes.
    EXPECT_TRUE(engineVersionAccepted(2200));
    EXPECT_TRUE(engineVersionAccepted(-7));
    EXPECT_FALSE(engineVersionAccepted(2201));
    // Versions are hundredths shown with one decimal: the argument 2250 becomes 22.5, and the 22.0
    // is the installer's own 2200.
    EXPECT_EQ(engineVersionMessage(2250, "Halvorn Setup"),
              "The installer version (22.0) does not match the version of Halvorn Setup (22.5).  Close all "
              "applications and reinstall Halvorn Setup.");
}

TEST(PayloadHeaderTest, DescrambleXorsWordsThenTheKeysLowBytes) {
    // Seven bytes make one whole word and a tail of three. The key's bytes in little-endian order
    // are 11 22 33 44, so the tail is combined with 11 22 33. XOR undoes itself, which is why
    // scrambling with the same key restores the original.
    Bytes b = {1, 2, 3, 4, 5, 6, 7};
    const Bytes original = b;
    DescrambleScript(b, 0x44332211);
    EXPECT_EQ(b, (Bytes{1 ^ 0x11, 2 ^ 0x22, 3 ^ 0x33, 4 ^ 0x44, 5 ^ 0x11, 6 ^ 0x22, 7 ^ 0x33}));
    ScrambleScript(b, 0x44332211);
    EXPECT_EQ(b, original);
}

TEST(PayloadHeaderTest, StubChecksumStartsAtByte348) {
    Bytes stub(400, 0);
    // A stub shorter than 348 bytes has nothing to cover and gives the checksum of an empty block.
    EXPECT_EQ(stubChecksum(stub.data(), 300), BlockChecksum(nullptr, 0));
    stub[10] = 5;  // before the covered range
    const uint32_t before = stubChecksum(stub.data(), stub.size());
    // Of 400 bytes, 348 to 399 are covered, which is 52 bytes; byte 360 below lies among them.
    EXPECT_EQ(before, BlockChecksum(stub.data() + 348, 52));
    stub[360] = 5;
    EXPECT_NE(stubChecksum(stub.data(), stub.size()), before);
}

// A minimal PE file: DOS header, PE header, an optional header of `optionalSize` bytes and the
// section table; section i is named names[i] and its raw data lies at 0x1000 * (i + 1).
Bytes makePe(uint32_t peOffset, const std::vector<const char*>& names, uint16_t optionalSize = 0xE0) {
    // 0x18 bytes of signature and file header, the optional header, 40 bytes per section entry,
    // one spare entry for the bytes that move up on removal, and some slack.
    Bytes b(peOffset + 0x18 + optionalSize + 40 * (names.size() + 1) + 64, 0);
    putU16(b, 0, 0x5A4D);
    putU16(b, pe::kPeOffsetField, static_cast<uint16_t>(peOffset));
    putU32(b, peOffset, 0x4550);
    putU16(b, peOffset + pe::kSectionCount, static_cast<uint16_t>(names.size()));
    putU16(b, peOffset + pe::kOptionalHeaderSize, optionalSize);
    putU32(b, peOffset + pe::kSizeOfInitializedData, 0x50000);
    putU32(b, peOffset + pe::kSizeOfImage, 0x90000);
    const size_t table = peOffset + 0x18 + optionalSize;
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t e = table + 40 * i;
        for (size_t k = 0; names[i][k] && k < 8; ++k) b[e + k] = static_cast<uint8_t>(names[i][k]);
        putU32(b, e + pe::kSectionVirtualAddress, static_cast<uint32_t>(0x10000 * (i + 1)));
        putU32(b, e + pe::kSectionRawSize, 0x800);
        // The raw data is only described, not present: with four sections at 0x80 the buffer is
        // 640 bytes long, so the search must succeed from the headers and table alone.
        putU32(b, e + pe::kSectionRawOffset, static_cast<uint32_t>(0x1000 * (i + 1)));
    }
    // The bytes after the table, which the last slot receives when an entry is removed.
    for (size_t k = 0; k < 40; ++k) b[table + 40 * names.size() + k] = static_cast<uint8_t>(0xA0 + k);
    return b;
}

int search(const Bytes& file, PeSection& s) {
    PeLayout layout;
    return findSection(file.data(), file.size(), kPayloadSectionName, layout, s);
}

TEST(PeImageTest, SectionSearchLimits) {
    struct Case {
        uint32_t peOffset;
        size_t sections;
        int result;
    };
    // Accepted are 4 to 99 sections (otherwise 44) and a PE offset from 0x40 to 0x1000 (otherwise
    // 43). Each row tests one limit while the other value is valid.
    const Case cases[] = {
        {0x80, 4, kSectionFound}, {0x80, 99, kSectionFound},  {0x80, 3, 44}, {0x80, 100, 44},
        {0x40, 5, kSectionFound}, {0x1000, 5, kSectionFound}, {0x3F, 5, 43}, {0x1001, 5, 43},
    };
    for (const Case& c : cases) {
        std::vector<const char*> names(c.sections, ".text");
        // The wanted name comes last, so the whole table has to be walked. It is also there in the
        // refused cases, which therefore fail on the limit and not on a missing section.
        names.back() = ".setup";
        PeSection s;
        EXPECT_EQ(search(makePe(c.peOffset, names), s), c.result) << c.peOffset << " " << c.sections;
        if (c.result == kSectionFound) {
            EXPECT_EQ(s.index, static_cast<int>(c.sections) - 1);
        }
    }
    PeSection s;
    EXPECT_EQ(search(Bytes(0x30, 0), s), 43);  // too short to hold the offset
}

TEST(PeImageTest, NameMustMatchExactly) {
    PeSection s;
    // Another letter case and a longer name with the same beginning must not match. Four sections
    // keep the count within its limit, so the result is about the name.
    EXPECT_EQ(search(makePe(0x80, {".text", ".SETUP", ".setupx", ".data"}), s), kSectionMissing);
    // The first of two wins, and the fields come from its entry.
    ASSERT_EQ(search(makePe(0x80, {".text", ".setup", ".setup", ".data"}, 0xF0), s), kSectionFound);
    EXPECT_EQ(s.index, 1);
    // Entry 1 holds 0x10000 * 2 and 0x1000 * 2. The optional header is 16 bytes longer here, so
    // these values are found only if the table is located by the header's size field.
    EXPECT_EQ(s.virtualAddress, 0x20000u);
    EXPECT_EQ(s.rawOffset, 0x2000u);
    EXPECT_EQ(s.rawSize, 0x800u);
}

TEST(PeImageTest, RemovingThePayloadEntryShiftsTheTable) {
    Bytes image = makePe(0x80, {".text", ".setup", ".rsrc", ".reloc"});
    PeLayout layout;
    PeSection s;
    ASSERT_EQ(findSection(image.data(), image.size(), ".setup", layout, s), kSectionFound);
    const Bytes before = image;
    // Only the headers change. Both size totals drop by the removed section's raw size, and later
    // sections' raw offsets move down by it, while the buffer keeps its length.
    removeSectionEntry(image, layout, s);
    EXPECT_EQ(getU16(image, 0x80 + pe::kSectionCount), 3);
    EXPECT_EQ(getU32(image, 0x80 + pe::kSizeOfInitializedData), 0x50000u - 0x800u);
    EXPECT_EQ(getU32(image, 0x80 + pe::kSizeOfImage), 0x90000u - 0x800u);
    const size_t t = layout.sectionTableOffset;
    EXPECT_EQ(Bytes(image.begin() + t, image.begin() + t + 40),
              Bytes(before.begin() + t, before.begin() + t + 40));
    EXPECT_EQ(image[t + 40], '.');
    EXPECT_EQ(image[t + 41], 'r');
    // Both remaining names start with ".r"; the offset tells that .rsrc, formerly at 0x3000, took
    // the free slot and .reloc follows it.
    EXPECT_EQ(getU32(image, t + 40 + pe::kSectionRawOffset), 0x3000u - 0x800u);
    EXPECT_EQ(getU32(image, t + 80 + pe::kSectionRawOffset), 0x4000u - 0x800u);
    // The last slot holds the 40 bytes that followed the table, unchanged.
    EXPECT_EQ(Bytes(image.begin() + t + 120, image.begin() + t + 160),
              Bytes(before.begin() + t + 160, before.begin() + t + 200));
    EXPECT_EQ(image.size(), before.size());
}

TEST(PeImageTest, PatchAppliesOnlyWhereItFits) {
    // Two bytes at offset 8 end exactly at the buffer's end; at 9 they would run one past it.
    // Offset 0 is refused although the bytes would fit.
    Bytes image(10, 0);
    EXPECT_TRUE(applyPatch(image, 8, String("ab")));
    EXPECT_EQ(image[8], 'a');
    EXPECT_FALSE(applyPatch(image, 9, String("ab")));
    EXPECT_FALSE(applyPatch(image, 0, String("ab")));
    // Still the 'b' of the first patch: a refused patch writes nothing, not even the part that
    // fits.
    EXPECT_EQ(image[9], 'b');
}

TEST(PeImageTest, ChecksumIgnoresItsOwnField) {
    // The odd length leaves a last byte without a partner for its 16-bit word. The checksum field
    // takes 0x40 to 0x43, so 0x44 is the first byte after it that counts again.
    Bytes file(301, 0x11);
    const uint32_t sum = peChecksum(file.data(), file.size(), 0x40);
    file[0x40] = 0xFF;
    file[0x43] = 0xEE;
    EXPECT_EQ(peChecksum(file.data(), file.size(), 0x40), sum);
    file[0x44] = 0;
    EXPECT_NE(peChecksum(file.data(), file.size(), 0x40), sum);
}

}  // namespace
}  // namespace halvorn
