// The payload container: the ".setup" section of an installer holds a plain `PayloadHeader`, the
// scrambled and compressed `ScriptBlock`, then the archive data.
//
//   section offset 0   PayloadHeader: nine 32-bit little-endian fields, then FileCount sizes
//                      Magic, EngineVersion, ScriptLength, ScriptKey, StubChecksum,
//                      SectionDataEnd, FileCount, ArchiveLength, ArchiveChecksum, FileSizes[]
//   36 + 4*FileCount   ScriptBlock: ScriptLength bytes, each whole 32-bit word XORed with
//                      ScriptKey, holding one compressed block whose content is the setup script
//   + ScriptLength     archive data (SectionDataEnd marks how much of it the section holds)
//
// ScriptKey is at once the scrambling key and the BlockChecksum of the decompressed script.
// StubChecksum is the BlockChecksum of the installer file from byte 348 up to the section's file
// offset; the PE checksum field and the certificate-table entry lie before byte 348, so signing an
// installer does not change it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/string.h"
#include "format/byte_stream.h"

namespace halvorn {

constexpr const char* kPayloadSectionName = ".setup";
constexpr uint32_t kPayloadMagic = 0xA4F23DE5;
// This engine's version times 100; payloads from newer engines are refused.
constexpr int32_t kEngineVersion = 2200;
// ScriptLength must lie in 1 .. kScriptLengthLimit - 1.
constexpr int32_t kScriptLengthLimit = 0x3200000;
constexpr int32_t kMaxFileSize = 0x40000000;
// The fixed part of the header; the file sizes follow it.
constexpr int32_t kPayloadHeaderFixedSize = 36;
// The stub checksum covers the installer file from this offset on.
constexpr int32_t kStubChecksumStart = 348;

// The damaged-installer codes of the container. The version refusal is not a code but a message
// of its own; kNewerEngineCode stands for it where a code is passed along.
enum PayloadCode : int {
    kCodeSectionOffsetZero = 9,
    kCodeSectionSeekFailed = 10,
    kCodeBadMagic = 20,
    kCodeBadScriptLength = 22,
    kCodeScriptChecksum = 25,
    kCodeBadFileCount = 27,
    kCodeBadFileSize = 28,
    kCodeBadArchiveLength = 29,
    kCodeStubUnreadable = 35,
    kCodeStubChecksum = 40,
    kCodeTrailerUnreadable = 42,
    kCodeBadPeOffset = 43,
    kCodeBadSectionCount = 44,
    kCodeBadSectionDataEnd = 45,
    kCodeScriptDoesNotDecompress = 47,
    kNewerEngineCode = -1,
};

struct PayloadHeader {
    uint32_t magic = kPayloadMagic;
    int32_t engineVersion = kEngineVersion;
    int32_t scriptLength = 0;
    uint32_t scriptKey = 0;
    uint32_t stubChecksum = 0;
    int32_t sectionDataEnd = 0;
    int32_t fileCount = 0;
    int32_t archiveLength = 0;
    uint32_t archiveChecksum = 0;
    std::vector<int32_t> fileSizes;  // FileCount entries, in archive order

    bool operator==(const PayloadHeader&) const = default;
};

// True for payloads of this engine or an older one. The test is done in double precision on
// purpose: 2201 * 0.01 - 22.0 is already above 0.01.
bool engineVersionAccepted(int32_t engineVersion);
// The refusal text for a newer engine's payload.
String engineVersionMessage(int32_t engineVersion, const char* caption);

// The header's fields in stream order, each followed by its check, in the order the stub checks.
template <class IO>
void fields(IO& io, PayloadHeader& h) {
    io.u32(h.magic);
    if (!io.check(h.magic == kPayloadMagic, kCodeBadMagic)) return;
    io.i32(h.engineVersion);
    if (!io.check(engineVersionAccepted(h.engineVersion), kNewerEngineCode)) return;
    io.i32(h.scriptLength);
    if (!io.check(h.scriptLength >= 1 && h.scriptLength < kScriptLengthLimit, kCodeBadScriptLength)) return;
    io.u32(h.scriptKey);
    io.u32(h.stubChecksum);
    io.i32(h.sectionDataEnd);
    if (!io.check(h.sectionDataEnd >= 0, kCodeBadSectionDataEnd)) return;
    io.i32(h.fileCount);
    bool countOk = h.fileCount >= 0;
    // A count the section cannot hold is damage too: it must not size a list past the data.
    if constexpr (IO::kReading)
        countOk = countOk && static_cast<size_t>(h.fileCount) <= io.remaining() / 4;
    else
        countOk = countOk && static_cast<size_t>(h.fileCount) == h.fileSizes.size();
    if (!io.check(countOk, kCodeBadFileCount)) return;
    io.i32(h.archiveLength);
    if (!io.check(h.archiveLength >= 0, kCodeBadArchiveLength)) return;
    io.u32(h.archiveChecksum);
    if constexpr (IO::kReading) h.fileSizes.assign(static_cast<size_t>(h.fileCount), 0);
    for (int32_t& size : h.fileSizes) {
        io.i32(size);
        if (!io.check(size >= 0 && size <= kMaxFileSize, kCodeBadFileSize)) return;
    }
}

// Reads a header; on a failed check the reader holds the code (or has called its handler).
bool readPayloadHeader(ByteReader& reader, PayloadHeader& header);
void writePayloadHeader(ByteWriter& writer, const PayloadHeader& header);

// The size of the header with its file sizes: where the script block starts.
inline int64_t scriptBlockOffset(const PayloadHeader& h) {
    return kPayloadHeaderFixedSize + 4 * static_cast<int64_t>(h.fileCount);
}
// Where the archive data starts within the section.
inline int64_t archiveOffset(const PayloadHeader& h) {
    return scriptBlockOffset(h) + h.scriptLength;
}

// XORs each whole 32-bit little-endian word with `key` and the 1 to 3 bytes left over with the
// key's low bytes, low byte first. Its own inverse: the builder scrambles with the same call.
void DescrambleScript(uint8_t* bytes, size_t length, uint32_t key);
inline void DescrambleScript(std::vector<uint8_t>& bytes, uint32_t key) {
    DescrambleScript(bytes.data(), bytes.size(), key);
}
inline void ScrambleScript(std::vector<uint8_t>& bytes, uint32_t key) {
    DescrambleScript(bytes.data(), bytes.size(), key);
}

// The stub checksum of an installer image: BlockChecksum of `stub` from kStubChecksumStart to its
// end (the start value when the image is shorter).
uint32_t stubChecksum(const uint8_t* stub, size_t length);

}  // namespace halvorn
