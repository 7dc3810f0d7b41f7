// A stub image with a resource section laid out by hand, byte by byte, the way a resource
// compiler and a linker lay one out: the writer's tests and the builder's read and rewrite it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "format/pe_image.h"
#include "installer_fixture.h"

namespace halvorn::builder {

// Sections .a, .b, ".rsrc" (address 0x3000, file 0x800) and ".reloc" (address 0x4000, file
// 0xA00, discardable, the base relocation directory). The tree:
//   type "MYDATA"  name 7  language 0x409  "hello"
//   type 2 (bitmap) name 2 language 0x407  8 bytes of 0x07, language 0x409  8 bytes of 0x09
constexpr uint32_t kRsrcEntry = kTable + 2 * pe::kSectionEntrySize;
constexpr uint32_t kRelocEntry = kTable + 3 * pe::kSectionEntrySize;
constexpr uint32_t kRsrcAddress = 0x3000;
constexpr uint32_t kRsrcFile = 0x800;
constexpr uint32_t kRelocFile = 0xA00;
constexpr uint32_t kDirectory = kPe + pe::kDataDirectoriesPe32Plus;
constexpr uint32_t kDiscardableData = 0x42000040;

// Offsets of the hand-laid tree within the section.
constexpr uint32_t kTypeNamesDir = 32;
constexpr uint32_t kBitmapNamesDir = 56;
constexpr uint32_t kMyDataLanguagesDir = 80;
constexpr uint32_t kBitmapLanguagesDir = 104;
constexpr uint32_t kDataEntries = 136;
constexpr uint32_t kMyDataName = 184;
constexpr uint32_t kTreeBytes = 224;

inline std::vector<uint8_t> makeStubWithResources() {
    std::vector<uint8_t> b = makeStub();
    std::memcpy(&b[kRsrcEntry], ".rsrc\0\0\0", 8);
    std::memcpy(&b[kRelocEntry], ".reloc\0\0", 8);
    putU32(b, kRelocEntry + pe::kSectionCharacteristics, kDiscardableData);
    putU32(b, kRsrcEntry + pe::kSectionVirtualSize, kTreeBytes);
    putU32(b, kDirectory + 2 * 8, kRsrcAddress);
    putU32(b, kDirectory + 2 * 8 + 4, kTreeBytes);
    putU32(b, kDirectory + 5 * 8, 0x4000);
    putU32(b, kDirectory + 5 * 8 + 4, 0x10);

    const uint32_t r = kRsrcFile;
    std::fill(b.begin() + r, b.begin() + r + 0x200, 0);
    auto directory = [&](uint32_t at, uint16_t named, uint16_t ids) {
        putU16(b, r + at + 12, named);
        putU16(b, r + at + 14, ids);
    };
    auto entry = [&](uint32_t dir, uint32_t i, uint32_t name, uint32_t target) {
        putU32(b, r + dir + 16 + 8 * i, name);
        putU32(b, r + dir + 16 + 8 * i + 4, target);
    };
    constexpr uint32_t kHigh = 0x80000000u;
    directory(0, 1, 1);
    entry(0, 0, kHigh | kMyDataName, kHigh | kTypeNamesDir);
    entry(0, 1, 2, kHigh | kBitmapNamesDir);
    directory(kTypeNamesDir, 0, 1);
    entry(kTypeNamesDir, 0, 7, kHigh | kMyDataLanguagesDir);
    directory(kBitmapNamesDir, 0, 1);
    entry(kBitmapNamesDir, 0, 2, kHigh | kBitmapLanguagesDir);
    directory(kMyDataLanguagesDir, 0, 1);
    entry(kMyDataLanguagesDir, 0, 0x409, kDataEntries);
    directory(kBitmapLanguagesDir, 0, 2);
    entry(kBitmapLanguagesDir, 0, 0x407, kDataEntries + 16);
    entry(kBitmapLanguagesDir, 1, 0x409, kDataEntries + 32);
    auto data = [&](uint32_t i, uint32_t at, uint32_t size, uint8_t fill) {
        putU32(b, r + kDataEntries + 16 * i, kRsrcAddress + at);
        putU32(b, r + kDataEntries + 16 * i + 4, size);
        putU32(b, r + kDataEntries + 16 * i + 8, 1252);
        std::fill(b.begin() + r + at, b.begin() + r + at + size, fill);
    };
    data(0, 200, 5, 0);
    std::memcpy(&b[r + 200], "hello", 5);
    data(1, 208, 8, 0x07);
    data(2, 216, 8, 0x09);
    putU16(b, r + kMyDataName, 6);
    for (uint32_t i = 0; i < 6; ++i)
        putU16(b, r + kMyDataName + 2 + 2 * i, static_cast<uint8_t>("MYDATA"[i]));
    return b;
}

}  // namespace halvorn::builder
