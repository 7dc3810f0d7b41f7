// Section writing over the PE/COFF headers of the stub, with the field offsets of format/pe_image.h.
#include "builder/pe_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "builder/build_error.h"
#include "format/payload_header.h"
#include "format/pe_image.h"

namespace halvorn::builder {
namespace {

// Initialized data, readable: the loader maps it, nobody writes or runs it.
constexpr uint32_t kSetupCharacteristics = 0x00000040 | 0x40000000;

// Appends one section to a PE image held in memory and refreshes the image's checksum. readHeaders
// validates the headers and gathers the offsets and alignments that the other functions work with,
// and it runs anew in each of them. addSetupSection reserves zeroed space and returns where it
// lies, so the payload has to be filled in afterwards. updatePeChecksum belongs after the last
// change to the bytes.
uint64_t alignUp(uint64_t v, uint32_t a) {
    return (v + a - 1) / a * a;
}

// Positions are file offsets from the start of the image, not from the signature; the values are a
// snapshot and do not follow later writes.
struct Headers {
    uint32_t pe = 0;  // offset of the "PE\0\0" signature
    uint16_t sections = 0;
    uint32_t sectionTable = 0;
    uint32_t sectionAlignment = 0;
    uint32_t fileAlignment = 0;
    uint32_t sizeOfHeaders = 0;
    uint32_t certificateEntry = 0;  // offset of the certificate table's data directory entry
};

Headers readHeaders(const std::vector<uint8_t>& image) {
    Headers h;
    if (image.size() < 0x200 || image[0] != 'M' || image[1] != 'Z')
        throw BuildError("stub: not a Windows program");
    h.pe = getU16(image, pe::kPeOffsetField);
    if (h.pe < pe::kMinPeOffset || h.pe > pe::kMaxPeOffset || getU32(image, h.pe) != 0x00004550)
        throw BuildError("stub: not a Windows program (no PE header at a usable offset)");
    h.sections = getU16(image, h.pe + pe::kSectionCount);
    const uint16_t magic = getU16(image, h.pe + pe::kMagic);
    if (magic != pe::kMagicPe32 && magic != pe::kMagicPe32Plus)
        throw BuildError("stub: unknown optional header");
    h.sectionAlignment = getU32(image, h.pe + pe::kSectionAlignment);
    h.fileAlignment = getU32(image, h.pe + pe::kFileAlignment);
    h.sizeOfHeaders = getU32(image, h.pe + pe::kSizeOfHeaders);
    // The optional header's size is read from the file, so the section table is found behind it
    // whatever its length.
    h.sectionTable = h.pe + pe::kOptionalHeader + getU16(image, h.pe + pe::kOptionalHeaderSize);
    const uint32_t directories =
        magic == pe::kMagicPe32Plus ? pe::kDataDirectoriesPe32Plus : pe::kDataDirectoriesPe32;
    // Each data directory entry takes 8 bytes, a 4-byte position followed by a 4-byte size.
    h.certificateEntry = h.pe + directories + 8 * pe::kCertificateDirectory;
    // x & (x - 1) is zero only for powers of two: 0x200 & 0x1FF is 0, but 0x300 & 0x2FF is 0x200.
    // Zero is refused separately because alignUp divides by the alignment.
    if (h.fileAlignment == 0 || h.sectionAlignment == 0 || (h.fileAlignment & (h.fileAlignment - 1)) != 0)
        throw BuildError("stub: bad section or file alignment");
    // A signature after the payload must not touch what the stub checksum covers.
    if (h.pe + pe::kCheckSum + 4 > kStubChecksumStart || h.certificateEntry + 8 > kStubChecksumStart)
        throw BuildError("stub: its PE header lies too far into the file for a signable installer");
    return h;
}

}  // namespace

// The checks that throw BuildError all come before the first write, so a refused stub keeps its
// bytes. On success the header entries describe the new section, whose data is still zero.
SetupSection addSetupSection(std::vector<uint8_t>& image, uint32_t payloadSize) {
    const Headers h = readHeaders(image);
    if (h.sections == 0 || uint32_t{h.sections} + 1 > pe::kMaxSections)
        throw BuildError("stub: unusable number of sections");
    if (getU32(image, h.certificateEntry) != 0 || getU32(image, h.certificateEntry + 4) != 0)
        throw BuildError("stub: the stub is signed; sign the finished installer instead");

    // The section's data goes after everything the stub's sections hold, and the file must end
    // there: bytes after it would be neither part of the stub's checksum nor of a signature.
    uint64_t dataEnd = h.sizeOfHeaders;
    uint64_t imageEnd = 0;
    for (uint32_t i = 0; i < h.sections; ++i) {
        const uint32_t entry = h.sectionTable + i * pe::kSectionEntrySize;
        if (entry + pe::kSectionEntrySize > image.size())
            throw BuildError("stub: section table past the end of the file");
        if (strncmp(reinterpret_cast<const char*>(&image[entry]), kPayloadSectionName, 8) == 0)
            throw BuildError("stub: it already carries a .setup section");
        const uint32_t virtualSize = getU32(image, entry + pe::kSectionVirtualSize);
        const uint32_t virtualAddress = getU32(image, entry + pe::kSectionVirtualAddress);
        const uint32_t rawSize = getU32(image, entry + pe::kSectionRawSize);
        const uint32_t rawOffset = getU32(image, entry + pe::kSectionRawOffset);
        // A section without raw data occupies no space in the file, so its offset must not move
        // the end.
        if (rawSize != 0) dataEnd = std::max<uint64_t>(dataEnd, uint64_t(rawOffset) + rawSize);
        // The larger size counts: address 0x1000 with virtual size 0x234 and raw size 0x400 ends
        // at 0x1400.
        imageEnd = std::max<uint64_t>(imageEnd, uint64_t(virtualAddress) + std::max(virtualSize, rawSize));
    }
    if (dataEnd != image.size())
        throw BuildError("stub: the file holds " + std::to_string(image.size()) +
                         " bytes but its sections end at " + std::to_string(dataEnd) +
                         " (appended data is not supported)");

    const uint32_t entry = h.sectionTable + h.sections * pe::kSectionEntrySize;
    // The new entry has to fit before the end of the headers. That end is within the file, because
    // dataEnd started from it and equals the file size, so the bytes read below exist.
    if (entry + pe::kSectionEntrySize > h.sizeOfHeaders)
        throw BuildError("stub: no room for another section entry");
    for (uint32_t i = 0; i < pe::kSectionEntrySize; ++i)
        if (image[entry + i] != 0) throw BuildError("stub: the bytes after the section table are in use");

    // The data is padded to the section alignment, so that taking the section away again (the
    // uninstaller image subtracts the raw size from the size of image) leaves an aligned image.
    SetupSection s;
    const uint32_t padding = setupSectionPadding(image);
    // At least one byte is assumed, so an empty payload still gets a full block. With a padding of
    // 4096, 5000 bytes become 8192.
    const uint64_t rawSize = alignUp(std::max<uint32_t>(payloadSize, 1), padding);
    const uint64_t virtualAddress = alignUp(imageEnd, h.sectionAlignment);
    const uint64_t newImageSize = virtualAddress + rawSize;
    // Computed in 64 bits, so the sums cannot wrap before this test, and the casts to 32 bits
    // below lose nothing.
    if (dataEnd + rawSize > 0x7FFFFFFF || newImageSize > 0x7FFFFFFF)
        throw BuildError("the installer would exceed 2 GB");
    s.fileOffset = static_cast<uint32_t>(dataEnd);
    s.rawSize = static_cast<uint32_t>(rawSize);

    // Copies the name without its terminator; the rest of the field is already zero, as checked
    // above.
    std::memcpy(&image[entry + pe::kSectionName], kPayloadSectionName, std::strlen(kPayloadSectionName));
    // The virtual size keeps the exact payload length, while the raw size holds the padded one.
    putU32(image, entry + pe::kSectionVirtualSize, payloadSize);
    putU32(image, entry + pe::kSectionVirtualAddress, static_cast<uint32_t>(virtualAddress));
    putU32(image, entry + pe::kSectionRawSize, s.rawSize);
    putU32(image, entry + pe::kSectionRawOffset, s.fileOffset);
    putU32(image, entry + pe::kSectionCharacteristics, kSetupCharacteristics);
    putU16(image, h.pe + pe::kSectionCount, static_cast<uint16_t>(h.sections + 1));
    putU32(image, h.pe + pe::kSizeOfInitializedData,
           getU32(image, h.pe + pe::kSizeOfInitializedData) + s.rawSize);
    putU32(image, h.pe + pe::kSizeOfImage, static_cast<uint32_t>(newImageSize));
    // Grows the file to match the entry just written; the vector may move its storage here, so
    // earlier pointers into the image become invalid.
    image.resize(dataEnd + rawSize, 0);
    return s;
}

// addSetupSection rounds with this same value, so a caller can work out the padded size
// beforehand.
uint32_t setupSectionPadding(const std::vector<uint8_t>& image) {
    const Headers h = readHeaders(image);
    return std::max(h.fileAlignment, h.sectionAlignment);
}

void updatePeChecksum(std::vector<uint8_t>& image) {
    const Headers h = readHeaders(image);
    putU32(image, h.pe + pe::kCheckSum, peChecksum(image.data(), image.size(), h.pe + pe::kCheckSum));
}

}  // namespace halvorn::builder
