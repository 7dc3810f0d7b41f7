// PE section search, header edits of the uninstaller image, and the PE checksum.
#include "format/pe_image.h"

#include <cstring>

namespace halvorn {
namespace {

// Builds the value from the highest byte down, so the bytes 34 12 with n = 2 give 0x1234. There is
// no bounds check here: the caller must have n readable bytes, and n may be at most 4 for the
// result to fit.
uint32_t le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

// `layout` is filled step by step, so after code 43 or 44 it holds just the values read up to that
// point. `section` is written only when a match is found.
int findSection(const ReadAt& readAt, const char* name, PeLayout& layout, PeSection& section) {
    uint8_t b[8];
    if (!readAt(pe::kPeOffsetField, b, 2)) return 43;
    layout.peOffset = le(b, 2);
    if (layout.peOffset < pe::kMinPeOffset || layout.peOffset > pe::kMaxPeOffset) return 43;
    if (!readAt(layout.peOffset + pe::kSectionCount, b, 2)) return 44;
    layout.sectionCount = le(b, 2);
    if (layout.sectionCount < pe::kMinSections || layout.sectionCount > pe::kMaxSections) return 44;
    // The optional header's size is taken as it stands; a damaged one only misplaces the table.
    const uint32_t optionalSize = readAt(layout.peOffset + pe::kOptionalHeaderSize, b, 2) ? le(b, 2) : 0;
    layout.sectionTableOffset = layout.peOffset + pe::kOptionalHeader + optionalSize;
    for (uint32_t i = 0; i < layout.sectionCount; ++i) {
        const uint32_t entry = layout.sectionTableOffset + i * pe::kSectionEntrySize;
        // A name that uses all 8 bytes has no terminator in the table; the ninth, zeroed byte ends
        // it for strcmp.
        char entryName[9] = {};
        // An entry that cannot be read is passed over, so a table cut short by the end of the file
        // ends in kSectionMissing and not in an error code.
        if (!readAt(entry + pe::kSectionName, entryName, 8)) continue;
        if (std::strcmp(entryName, name) != 0) continue;
        section = PeSection{};
        section.name = entryName;
        section.index = static_cast<int>(i);
        section.entryOffset = entry;
        // A field that cannot be read becomes 0, and the section still counts as found.
        auto field = [&](uint32_t offset) { return readAt(entry + offset, b, 4) ? le(b, 4) : 0; };
        section.virtualSize = field(pe::kSectionVirtualSize);
        section.virtualAddress = field(pe::kSectionVirtualAddress);
        section.rawSize = field(pe::kSectionRawSize);
        section.rawOffset = field(pe::kSectionRawOffset);
        section.characteristics = field(pe::kSectionCharacteristics);
        return kSectionFound;
    }
    return kSectionMissing;
}

ReadAt readAtMemory(const uint8_t* file, size_t size) {
    return [file, size](uint32_t offset, void* buffer, uint32_t n) {
        // The first test keeps `size - offset` from wrapping, and comparing against the remainder
        // avoids a 32-bit overflow of offset + n. With size 100 and offset 90, n = 10 passes and n
        // = 11 fails.
        if (offset > size || n > size - offset) return false;
        std::memcpy(buffer, file + offset, n);
        return true;
    };
}

int findSection(const uint8_t* file, size_t size, const char* name, PeLayout& layout, PeSection& section) {
    return findSection(readAtMemory(file, size), name, layout, section);
}

uint16_t getU16(const std::vector<uint8_t>& b, size_t offset) {
    return offset + 2 <= b.size() ? static_cast<uint16_t>(le(b.data() + offset, 2)) : 0;
}

uint32_t getU32(const std::vector<uint8_t>& b, size_t offset) {
    return offset + 4 <= b.size() ? le(b.data() + offset, 4) : 0;
}

void putU16(std::vector<uint8_t>& b, size_t offset, uint16_t v) {
    if (offset + 2 > b.size()) return;
    b[offset] = static_cast<uint8_t>(v);
    b[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
    if (offset + 4 > b.size()) return;
    for (size_t i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void removeSectionEntry(std::vector<uint8_t>& image, const PeLayout& layout, const PeSection& section) {
    const size_t pe = layout.peOffset;
    putU16(image, pe + pe::kSectionCount, static_cast<uint16_t>(getU16(image, pe + pe::kSectionCount) - 1));
    putU32(image, pe + pe::kSizeOfInitializedData,
           getU32(image, pe + pe::kSizeOfInitializedData) - section.rawSize);
    putU32(image, pe + pe::kSizeOfImage, getU32(image, pe + pe::kSizeOfImage) - section.rawSize);
    if (section.index < 0) return;
    // The loop runs to the old section count in `layout`, which the header edit above does not
    // change. With 5 sections and index 3, slot 3 receives entry 4 with its file offset lowered,
    // and slot 4 receives the 40 bytes behind the table as they are.
    for (uint32_t slot = static_cast<uint32_t>(section.index); slot < layout.sectionCount; ++slot) {
        const size_t to = layout.sectionTableOffset + static_cast<size_t>(slot) * pe::kSectionEntrySize;
        const size_t from = to + pe::kSectionEntrySize;
        if (from + pe::kSectionEntrySize > image.size()) break;
        std::memmove(image.data() + to, image.data() + from, pe::kSectionEntrySize);
        // Slots up to the old last one now hold the real sections that followed the payload.
        if (slot + 1 < layout.sectionCount)
            putU32(image, to + pe::kSectionRawOffset,
                   getU32(image, to + pe::kSectionRawOffset) - section.rawSize);
    }
}

bool applyPatch(std::vector<uint8_t>& image, int32_t offset, const String& patch) {
    // A patch that ends exactly at the end of the image still fits. The test for a positive offset
    // comes first, so the cast to size_t never sees a negative number.
    if (offset <= 0 || static_cast<size_t>(offset) + static_cast<size_t>(patch.length()) > image.size())
        return false;
    std::memcpy(image.data() + offset, patch.data(), static_cast<size_t>(patch.length()));
    return true;
}

uint32_t peChecksum(const uint8_t* file, size_t size, uint32_t checksumFieldOffset) {
    uint64_t sum = 0;
    for (size_t i = 0; i < size; i += 2) {
        // Skipping the field's two words has the same effect as adding zeros. Since `i` is always
        // even, the field offset must be even too for the words to match.
        if (i == checksumFieldOffset || i == checksumFieldOffset + 2) continue;
        uint32_t word = file[i];
        // In a file of odd length the last byte counts as a word with a zero high byte.
        if (i + 1 < size) word |= static_cast<uint32_t>(file[i + 1]) << 8;
        sum += word;
        // Folds the carry back into the low 16 bits: 0xFFFF + 2 = 0x10001 becomes 2. The sum
        // therefore stays within 16 bits after each word, whatever the file size.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum) + static_cast<uint32_t>(size);
}

}  // namespace halvorn
