// The strong checksums of the header and the script, and their place in the reserved bytes.
#include "format/strong_checksums.h"

#include "core/crc32c.h"
#include "format/byte_stream.h"

namespace halvorn {

// Packs and unpacks the strong checksum record and computes the two CRC-32C values it holds. The
// script's checksum lies inside the script itself, so its own place is hashed as zeros, and the
// result is the same before and after it is stored.
StrongChecksumRecord readStrongRecord(const ReservedBytes& reserved) {
    ByteReader reader(reserved.data(), reserved.size());
    StrongChecksumRecord r;
    reader.u32(r.headerCrc);
    reader.u32(r.scriptCrc);
    reader.u32(r.layout);
    return r;
}

ReservedBytes strongRecordBytes(const StrongChecksumRecord& record) {
    ByteWriter writer;
    writer.u32(record.headerCrc);
    writer.u32(record.scriptCrc);
    writer.u32(record.layout);
    // Twelve bytes are written; the zero initialisation supplies bytes 12 to 19.
    ReservedBytes out{};
    for (size_t i = 0; i < writer.size(); ++i) out[i] = writer.bytes()[i];
    return out;
}

uint32_t headerStrongChecksum(const PayloadHeader& h) {
    ByteWriter w;
    w.u32(h.magic);
    w.i32(h.engineVersion);
    w.i32(h.fileCount);
    w.i32(h.archiveLength);
    w.u32(h.archiveChecksum);
    // The sizes are hashed in array order, so reordering them changes the checksum.
    for (int32_t size : h.fileSizes) w.i32(size);
    return crc32c(w.bytes().data(), w.size());
}

uint32_t scriptStrongChecksum(const uint8_t* script, size_t size, size_t reservedAt) {
    const ReservedBytes zeros{};
    if (reservedAt > size) reservedAt = size;
    // With size 100 and reservedAt 90, `after` is 100 and only 10 zeros are hashed.
    const size_t after = reservedAt + zeros.size() < size ? reservedAt + zeros.size() : size;
    uint32_t crc = crc32c(script, reservedAt);
    crc = crc32c(zeros.data(), after - reservedAt, crc);
    return crc32c(script + after, size - after, crc);
}

}  // namespace halvorn
