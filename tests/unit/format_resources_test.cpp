// The resource writer: a hand-laid resource section read, written back unchanged, with a resource
// replaced or added, grown past the next section, and damaged sections and images refused.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

#include "format/pe_resources.h"
#include "resource_fixture.h"

namespace halvorn::builder {
namespace {

using Bytes = std::vector<uint8_t>;

// Most tests start from a copy of the same stub, which holds three resources: bitmap 2 in
// languages 0x407 and 0x409, and item 7 of the named type MYDATA. These constants address them.
// The tests change the 0x409 bitmap through setImageResource or writeImageResources and read the
// image back, while the 0x407 bitmap and MYDATA show that neighbours survive. Header fields are
// then checked by raw offset, so a mistake shared by reader and writer can still show.
const ResourceName kBitmap = ResourceName::number(ResourceType::Bitmap);
const ResourceName kTwo = ResourceName::number(2);
const ResourceName kMyData = ResourceName::named(u"MYDATA");

// Byte i is seed + 13 * i modulo 256, so filled(3, 4) is 4, 17, 30. Because 13 is odd, the pattern
// repeats only after 256 bytes, and data that is cut short or shifted by a few bytes compares
// unequal.
Bytes filled(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
    return b;
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// After a failed read the test is marked failed but goes on with whatever the table holds.
ResourceTable read(const Bytes& image) {
    ResourceTable table;
    const ImageResourceResult r = readImageResources(image, table);
    EXPECT_TRUE(r.ok()) << describe(r.problem) << " / " << describe(r.tree);
    return table;
}

// The resources as (type, name, language) -> bytes, for comparing tables whatever their order.
std::map<std::tuple<ResourceName, ResourceName, uint16_t>, Bytes> contents(const ResourceTable& t) {
    std::map<std::tuple<ResourceName, ResourceName, uint16_t>, Bytes> m;
    // Two resources with the same three-part key would collapse into one here, the later one
    // winning, so a comparison of maps does not reveal duplicates.
    for (const Resource& r : t.resources()) m[{r.type, r.name, r.language}] = r.data;
    return m;
}

// Takes the file offset of a section header and returns that section's raw bytes, alignment
// padding included. Nothing is bounds-checked, so the header must describe data that lies inside
// the image.
Bytes section(const Bytes& image, uint32_t entry) {
    const uint32_t at = getU32(image, entry + pe::kSectionRawOffset);
    return Bytes(image.begin() + at, image.begin() + at + getU32(image, entry + pe::kSectionRawSize));
}

// The field's own offset goes into the calculation because a stored sum cannot cover itself. Every
// change to the image has to be made before the checksum is written, or this comparison fails.
void expectChecksumValid(const Bytes& image) {
    EXPECT_EQ(getU32(image, kPe + pe::kCheckSum),
              peChecksum(image.data(), image.size(), kPe + pe::kCheckSum));
}

TEST(ResourceWriter, ReadsATreeLaidOutByHand) {
    const ResourceTable t = read(makeStubWithResources());
    ASSERT_EQ(t.resources().size(), 3u);
    const Resource* hello = t.find(kMyData, ResourceName::number(7), 0x409);
    // Must be an ASSERT: the next lines dereference the pointer.
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->data, Bytes({'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(hello->codePage, 1252u);
    EXPECT_EQ(t.find(kBitmap, kTwo, 0x407)->data, Bytes(8, 0x07));
    EXPECT_EQ(t.find(kBitmap, kTwo, 0x409)->data, Bytes(8, 0x09));
    EXPECT_EQ(t.languagesOf(kBitmap, kTwo), (std::vector<uint16_t>{0x407, 0x409}));
    // A lookup is exact in the language as well: asking for language 0 does not fall back to 0x407
    // or 0x409.
    EXPECT_EQ(t.find(kBitmap, kTwo, 0), nullptr);
}

TEST(ResourceWriter, WritesTheSameTableBackInTheSameRoom) {
    const Bytes stub = makeStubWithResources();
    Bytes image = stub;
    // The table comes from the untouched stub and is written into a copy, so the stub stays
    // available as the reference for the comparisons below.
    ASSERT_TRUE(writeImageResources(image, read(stub)).ok());
    EXPECT_EQ(contents(read(image)), contents(read(stub)));
    EXPECT_EQ(read(image).find(kMyData, ResourceName::number(7), 0x409)->codePage, 1252u);
    // The same size and the same headers, the other sections untouched.
    EXPECT_EQ(image.size(), stub.size());
    EXPECT_EQ(getU32(image, kPe + pe::kSizeOfImage), getU32(stub, kPe + pe::kSizeOfImage));
    EXPECT_EQ(getU32(image, kPe + pe::kSizeOfInitializedData),
              getU32(stub, kPe + pe::kSizeOfInitializedData));
    // Section headers are 40 bytes each, so kTable and kTable + 40 are the first two; together
    // with the relocations they are the sections compared here.
    for (uint32_t entry : {kTable, kTable + 40, kRelocEntry})
        EXPECT_EQ(section(image, entry), section(stub, entry));
    // Data directory entries are 8 bytes, address then size, and entry 2 is the resource
    // directory. Its size has to agree with the section's virtual size after a rewrite.
    EXPECT_EQ(getU32(image, kDirectory + 2 * 8 + 4), getU32(image, kRsrcEntry + pe::kSectionVirtualSize));
    expectChecksumValid(image);
    // Equal tables give equal bytes: a rewrite of the rewrite changes nothing.
    Bytes again = image;
    ASSERT_TRUE(writeImageResources(again, read(image)).ok());
    EXPECT_EQ(again, image);
}

TEST(ResourceWriter, ReplacesAndAddsResourcesInDirectoryOrder) {
    Bytes image = makeStubWithResources();
    // This call replaces an existing resource and the three after it add new ones, so 3 stub
    // resources become 6. The additions arrive out of order on purpose: version (16) before group
    // icon (14), and AAA last although it sorts first.
    ASSERT_TRUE(setImageResource(image, kBitmap, kTwo, 0x409, filled(40, 1)).ok());
    ASSERT_TRUE(setImageResource(image, ResourceName::number(ResourceType::Version), ResourceName::number(1),
                                 kNeutralLanguage, filled(30, 2))
                    .ok());
    ASSERT_TRUE(setImageResource(image, ResourceName::number(ResourceType::GroupIcon),
                                 ResourceName::named(u"APP"), 0x409, filled(14, 3))
                    .ok());
    ASSERT_TRUE(setImageResource(image, ResourceName::named(u"AAA"), kTwo, 0x409, filled(3, 4)).ok());
    const ResourceTable t = read(image);
    EXPECT_EQ(t.resources().size(), 6u);
    EXPECT_EQ(t.find(kBitmap, kTwo, 0x409)->data, filled(40, 1));
    EXPECT_EQ(t.find(kBitmap, kTwo, 0x409)->codePage, 1252u) << "a replaced resource keeps its code page";
    EXPECT_EQ(t.find(kBitmap, kTwo, 0x407)->data, Bytes(8, 0x07)) << "other languages stay";
    EXPECT_EQ(t.find(kMyData, ResourceName::number(7), 0x409)->data, Bytes({'h', 'e', 'l', 'l', 'o'}));

    // The root as the system looks it up: named types by name, then ids ascending.
    const uint32_t root = getU32(image, kRsrcEntry + pe::kSectionRawOffset);
    // A resource directory has a 16-byte header with the count of named entries at offset 12 and
    // of numbered ones at 14. Here the names are AAA and MYDATA, the numbers 2, 14 and 16.
    ASSERT_EQ(getU16(image, root + 12), 2);
    ASSERT_EQ(getU16(image, root + 14), 3);
    // In a named entry the top bit is a flag and the other 31 bits are an offset from the root
    // directory. There lies a 16-bit length in characters, followed by that many UTF-16 units
    // without a terminator.
    auto nameAt = [&](uint32_t field) {
        const uint32_t at = root + (field & 0x7FFFFFFF);
        std::u16string s;
        for (uint32_t i = 0; i < getU16(image, at); ++i)
            s += static_cast<char16_t>(getU16(image, at + 2 + 2 * i));
        return s;
    };
    // Entries follow the header at 8-byte steps, so the five name fields sit at root + 16, 24, 32,
    // 40 and 48.
    EXPECT_EQ(nameAt(getU32(image, root + 16)), u"AAA");
    EXPECT_EQ(nameAt(getU32(image, root + 24)), u"MYDATA");
    EXPECT_EQ(getU32(image, root + 32), 2u);
    EXPECT_EQ(getU32(image, root + 40), 14u);
    EXPECT_EQ(getU32(image, root + 48), 16u);
    expectChecksumValid(image);
}

TEST(ResourceWriter, GrowsTheSectionAndMovesWhatFollows) {
    const Bytes stub = makeStubWithResources();
    // Taken before any change, because the relocations have to keep their bytes even when both
    // their file offset and their address move.
    const Bytes reloc = section(stub, kRelocEntry);
    struct Case {
        size_t bytes;
        uint32_t rawSize;
        uint32_t relocAddress;
        uint32_t sizeOfImage;
    };
    // Within the section's page the relocations keep their address; past it they move a page up.
    const Case cases[] = {
        {3000, 0xE00, 0x4000, 0x5000}, {5000, 0x1600, 0x5000, 0x6000}, {9000, 0x2400, 0x6000, 0x7000}};
    // Raw sizes are multiples of 0x200 and addresses of 0x1000. For 5000 bytes, picture, tree and
    // other resources round up to 0x1600; a section at 0x3000 then ends at 0x4600, so the
    // relocations move to 0x5000 and the image ends at 0x6000. With 3000 bytes the section stays
    // within its first page and only file offsets change.
    for (const Case& c : cases) {
        Bytes image = stub;
        ASSERT_TRUE(setImageResource(image, kBitmap, kTwo, 0x409, filled(c.bytes, 9)).ok()) << c.bytes;
        EXPECT_EQ(getU32(image, kRsrcEntry + pe::kSectionRawSize), c.rawSize) << c.bytes;
        EXPECT_EQ(getU32(image, kRsrcEntry + pe::kSectionVirtualAddress), kRsrcAddress);
        EXPECT_EQ(getU32(image, kRelocEntry + pe::kSectionRawOffset), kRsrcFile + c.rawSize) << c.bytes;
        EXPECT_EQ(getU32(image, kRelocEntry + pe::kSectionVirtualAddress), c.relocAddress) << c.bytes;
        EXPECT_EQ(getU32(image, kDirectory + 5 * 8), c.relocAddress)
            << "the base relocations follow their section";
        EXPECT_EQ(getU32(image, kPe + pe::kSizeOfImage), c.sizeOfImage) << c.bytes;
        // The stub counts 0x800 bytes of initialized data, 0x200 of them the old resource section.
        // That share is swapped for the new raw size: 0x800 + 0xE00 - 0x200 = 0x1400 for 3000
        // bytes.
        EXPECT_EQ(getU32(image, kPe + pe::kSizeOfInitializedData), 0x800 + c.rawSize - 0x200) << c.bytes;
        EXPECT_EQ(image.size(), stub.size() + c.rawSize - 0x200) << "the file alignment is kept";
        EXPECT_EQ(section(image, kRelocEntry), reloc) << c.bytes;
        EXPECT_EQ(read(image).find(kBitmap, kTwo, 0x409)->data, filled(c.bytes, 9));
        expectChecksumValid(image);

        // And back: a small picture again gives the stub's own layout.
        ASSERT_TRUE(setImageResource(image, kBitmap, kTwo, 0x409, Bytes(8, 0x09)).ok());
        // Shrinking has to give room back too, otherwise repeated edits would leave the file at
        // the largest size it ever had.
        EXPECT_EQ(image.size(), stub.size()) << c.bytes;
        EXPECT_EQ(getU32(image, kRelocEntry + pe::kSectionRawOffset), kRelocFile);
        EXPECT_EQ(section(image, kRelocEntry), reloc);
    }
}

TEST(ResourceWriter, RefusesImagesItCannotRewriteAndLeavesThemAlone) {
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
        ImageResourceProblem problem;
        ResourceTreeProblem tree;
        // Eight bytes is the size of the picture being replaced, so by default the edit itself
        // needs no growth and a refusal comes from the damage. Only the case with immovable
        // relocations asks for 5000 bytes, since the section after the resources is in the way
        // only when they outgrow their page.
        size_t bytes = 8;
    };
    using P = ImageResourceProblem;
    using T = ResourceTreeProblem;
    const Case cases[] = {
        {"not a program", [](Bytes& b) { b[0] = 'X'; }, P::NotAProgram, T::None},
        {"no resource directory", [](Bytes& b) { putU32(b, kDirectory + 2 * 8, 0); }, P::NoResources,
         T::None},
        {"directories past the headers", [](Bytes& b) { putU32(b, kDirectory - 4, 0x20000001); },
         P::NoResources, T::None},
        {"a resource section without data", [](Bytes& b) { putU32(b, kRsrcEntry + pe::kSectionRawSize, 0); },
         P::NoResources, T::None},
        {"a tree inside another section's data", [](Bytes& b) { putU32(b, kDirectory + 2 * 8, 0x3010); },
         P::NoResources, T::None},
        {"signed", [](Bytes& b) { putU32(b, kDirectory + 4 * 8, 0x1000); }, P::Signed, T::None},
        {"sections overlap in the file",
         [](Bytes& b) { putU32(b, kRelocEntry + pe::kSectionRawOffset, 0x900); }, P::NotAProgram, T::None},
        {"relocations that may not move",
         [](Bytes& b) { putU32(b, kRelocEntry + pe::kSectionCharacteristics, 0x40); }, P::SectionInTheWay,
         T::None, 5000},
        {"an entry count past the section", [](Bytes& b) { putU16(b, kRsrcFile + 14, 60); }, P::DamagedTree,
         T::OutOfBounds},
        {"a directory past the section",
         [](Bytes& b) { putU32(b, kRsrcFile + 16 + 8 + 4, 0x80000000u | 0x1F8); }, P::DamagedTree,
         T::OutOfBounds},
        {"a name past the section", [](Bytes& b) { putU16(b, kRsrcFile + kMyDataName, 200); }, P::DamagedTree,
         T::OutOfBounds},
        {"data where a directory belongs", [](Bytes& b) { putU32(b, kRsrcFile + 16 + 4, kDataEntries); },
         P::DamagedTree, T::WrongLevel},
        {"a directory where data belongs",
         [](Bytes& b) { putU32(b, kRsrcFile + kBitmapLanguagesDir + 16 + 4, 0x80000000u | kTypeNamesDir); },
         P::DamagedTree, T::WrongLevel},
        {"data before the section", [](Bytes& b) { putU32(b, kRsrcFile + kDataEntries, 0x2FF0); },
         P::DamagedTree, T::DataOutside},
        {"data past the section", [](Bytes& b) { putU32(b, kRsrcFile + kDataEntries + 4, 0x1000); },
         P::DamagedTree, T::DataOutside},
        {"bytes claimed many times over",
         [](Bytes& b) {
             // Points all three 16-byte data entries at the start of the section with 0x60 bytes
             // each. Each range alone lies inside the section, so the bounds check passes; it is
             // the sum, 0x120 bytes, that is refused. This stops a small file from expanding into
             // a large table.
             for (uint32_t i = 0; i < 3; ++i) {
                 putU32(b, kRsrcFile + kDataEntries + 16 * i, kRsrcAddress);
                 putU32(b, kRsrcFile + kDataEntries + 16 * i + 4, 0x60);
             }
         },
         P::DamagedTree, T::TooMuch},
        {"a resource listed twice", [](Bytes& b) { putU32(b, kRsrcFile + kBitmapLanguagesDir + 16, 0x409); },
         P::DamagedTree, T::DuplicateEntry},
    };
    for (const Case& c : cases) {
        Bytes image = makeStubWithResources();
        c.damage(image);
        // The copy is made after the damage, so the last check proves that a refused edit left the
        // image exactly as it was handed in, with no half-written headers.
        const Bytes before = image;
        ImageResourceResult result = setImageResource(image, kBitmap, kTwo, 0x409, filled(c.bytes, 1));
        EXPECT_EQ(result.problem, c.problem) << c.what << ": " << describe(result.problem);
        // The tree problem is compared in every case: it stays None unless the image problem is
        // DamagedTree.
        EXPECT_EQ(result.tree, c.tree) << c.what << ": " << describe(result.tree);
        EXPECT_EQ(image, before) << c.what;
    }
}

TEST(ResourceWriter, DamagedTreesNeverCrashOrGrowUnbounded) {
    // Random damage to the tree: each image is refused, or read and written back readable.
    const Bytes stub = makeStubWithResources();
    // The fixed seed makes each run use the same sequence, so a reported round number can be
    // reproduced.
    std::mt19937 random(14);
    for (int round = 0; round < 3000; ++round) {
        Bytes image = stub;
        // Hits only the tree's bytes, up to three per round since positions may repeat. Section
        // headers and data directories stay intact, so the tree reader itself is exercised.
        for (int n = 0; n < 3; ++n) image[kRsrcFile + random() % kTreeBytes] = static_cast<uint8_t>(random());
        ResourceTable table;
        if (!readImageResources(image, table).ok()) continue;
        size_t total = 0;
        for (const Resource& r : table.resources()) total += r.data.size();
        // The resources may not add up to more than the section's 0x200 raw bytes, however often
        // damaged entries point at the same data.
        ASSERT_LE(total, 0x200u) << round;
        // Whatever the reader accepts the writer has to accept as well; a table that reads but
        // cannot be written would fail here.
        ASSERT_TRUE(writeImageResources(image, table).ok()) << round;
        ResourceTable again;
        ASSERT_TRUE(readImageResources(image, again).ok()) << round;
        ASSERT_EQ(contents(again), contents(table)) << round;
    }
}

}  // namespace
}  // namespace halvorn::builder
