// The payload header's version test, its reading and writing, and the script scrambling.
#include "format/payload_header.h"

#include "core/checksum.h"

namespace halvorn {

// The 22.0 here and in engineVersionMessage is kEngineVersion / 100 written out, so the three must
// change together.
bool engineVersionAccepted(int32_t engineVersion) {
    const double x = engineVersion * 0.01;
    return !(x - 22.0 > 0.01);
}

String engineVersionMessage(int32_t engineVersion, const char* caption) {
    return String::formatted(
        "The installer version (%.1f) does not match the version of %s (%.1f).  Close all applications and "
        "reinstall %s.",
        22.0, caption, engineVersion * 0.01, caption);
}

bool readPayloadHeader(ByteReader& reader, PayloadHeader& header) {
    // Stops at the first failed check, so the header may be only partly filled when this returns
    // false.
    fields(reader, header);
    return reader.ok();
}

void writePayloadHeader(ByteWriter& writer, const PayloadHeader& header) {
    // Writing runs the same checks as reading, so fileCount must already equal fileSizes.size().
    fields(writer, const_cast<PayloadHeader&>(header));  // the writer only reads the fields
}

void DescrambleScript(uint8_t* bytes, size_t length, uint32_t key) {
    const uint8_t k[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                          static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
    // Going byte by byte needs no alignment: with key 0x11223344, byte 5 meets k[1], which is
    // 0x33.
    for (size_t i = 0; i < length; ++i) bytes[i] ^= k[i & 3];
}

uint32_t stubChecksum(const uint8_t* stub, size_t length) {
    // Also keeps the unsigned subtraction below from wrapping. A length of 1024 leaves 676 bytes
    // to sum.
    if (length <= static_cast<size_t>(kStubChecksumStart)) return BlockChecksum(nullptr, 0);
    return BlockChecksum(stub + kStubChecksumStart, static_cast<int32_t>(length - kStubChecksumStart));
}

}  // namespace halvorn
