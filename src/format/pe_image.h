// The parts of the PE/COFF executable format that the payload needs: finding a section by name,
// the header fields that change when a section is added or removed, and taking the payload
// section out of an installer image to make the uninstaller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/string.h"

namespace halvorn {
namespace pe {

// Offsets in the DOS header and relative to the PE signature ("PE\0\0").
constexpr uint32_t kPeOffsetField = 0x3C;  // 16 bits are used
constexpr uint32_t kMachine = 0x04;
constexpr uint32_t kSectionCount = 0x06;
constexpr uint32_t kOptionalHeaderSize = 0x14;
constexpr uint32_t kOptionalHeader = 0x18;
// Relative to the PE signature, i.e. kOptionalHeader + the optional header's own offset.
constexpr uint32_t kMagic = 0x18;  // 0x10B PE32, 0x20B PE32+
constexpr uint32_t kSizeOfInitializedData = 0x20;
constexpr uint32_t kSectionAlignment = 0x38;
constexpr uint32_t kFileAlignment = 0x3C;
constexpr uint32_t kSizeOfImage = 0x50;
constexpr uint32_t kSizeOfHeaders = 0x54;
constexpr uint32_t kCheckSum = 0x58;
// Data directories start here (PE32; PE32+ adds 16); each is 8 bytes, the certificate table is
// number 4.
constexpr uint32_t kDataDirectoriesPe32 = 0x78;
constexpr uint32_t kDataDirectoriesPe32Plus = 0x88;
constexpr uint32_t kCertificateDirectory = 4;
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;

// A section-table entry: 40 bytes.
constexpr uint32_t kSectionEntrySize = 40;
constexpr uint32_t kSectionName = 0;
constexpr uint32_t kSectionVirtualSize = 8;
constexpr uint32_t kSectionVirtualAddress = 12;
constexpr uint32_t kSectionRawSize = 16;
constexpr uint32_t kSectionRawOffset = 20;
constexpr uint32_t kSectionCharacteristics = 36;

// The range the installer accepts for the PE header offset and the number of sections.
constexpr uint32_t kMinPeOffset = 0x40;
constexpr uint32_t kMaxPeOffset = 0x1000;
constexpr uint32_t kMinSections = 4;
constexpr uint32_t kMaxSections = 99;

}  // namespace pe

struct PeSection {
    String name;  // the 8 name bytes cut at the first zero
    int index = -1;
    uint32_t entryOffset = 0;  // file offset of the section-table entry
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
    uint32_t characteristics = 0;
};

// Where a section search stands: the PE header offset and the table it walked.
struct PeLayout {
    uint32_t peOffset = 0;
    uint32_t sectionCount = 0;
    uint32_t sectionTableOffset = 0;
};

// Reads `n` bytes at an absolute file offset; false when they cannot all be read.
using ReadAt = std::function<bool(uint32_t offset, void* buffer, uint32_t n)>;
// Reads from a file held in memory (which must outlive the function).
ReadAt readAtMemory(const uint8_t* file, size_t size);

// The results of the section search besides the codes 43 (PE header offset) and 44 (section
// count): found, or no section of that name.
enum SectionSearch : int { kSectionFound = 0, kSectionMissing = -2 };

// Walks the PE headers through `readAt` to the first section whose name, cut at its first zero,
// equals `name` exactly. Returns kSectionFound, kSectionMissing, or the code 43 or 44.
int findSection(const ReadAt& readAt, const char* name, PeLayout& layout, PeSection& section);
// The same over bytes in memory.
int findSection(const uint8_t* file, size_t size, const char* name, PeLayout& layout, PeSection& section);

// Little-endian field access within a buffer; reads outside give 0, writes outside do nothing.
uint16_t getU16(const std::vector<uint8_t>& b, size_t offset);
uint32_t getU32(const std::vector<uint8_t>& b, size_t offset);
void putU16(std::vector<uint8_t>& b, size_t offset, uint16_t v);
void putU32(std::vector<uint8_t>& b, size_t offset, uint32_t v);

// Takes the payload section out of an installer image's headers: one section fewer, initialized
// data and image size smaller by the section's raw size, the entries after it moved up one slot
// (the last slot receives the 40 bytes that follow the table) with their file offsets lowered by
// the raw size. Positions outside the image are left alone.
void removeSectionEntry(std::vector<uint8_t>& image, const PeLayout& layout, const PeSection& section);

// Copies `patch` into the image at `offset` when it fits (offset > 0 and within the image).
bool applyPatch(std::vector<uint8_t>& image, int32_t offset, const String& patch);

// The PE checksum of a file image, computed with its checksum field taken as zero.
uint32_t peChecksum(const uint8_t* file, size_t size, uint32_t checksumFieldOffset);

}  // namespace halvorn
