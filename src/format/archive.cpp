// Entry reading and writing over the archive's one field list.
#include "format/archive.h"

#include <optional>

#include "core/checksum.h"
#include "core/crc32c.h"

namespace halvorn {

// Runs archive entries through the shared field list in both directions and compares the data with
// its stored checksums each time; the smallest frame size comes from writing a minimal entry the
// same way.
const char* destinationKindName(int32_t kind) {
    return destinationKindValid(kind) ? nameOf(kDestinationKindNames, static_cast<DestinationKind>(kind))
                                      : nullptr;
}

int32_t destinationKindOf(const char* name) {
    const std::optional<DestinationKind> kind = valueNamed(kDestinationKindNames, name);
    return kind ? storedValue(*kind) : -1;
}

bool readArchiveEntry(ByteReader& reader, ArchiveEntry& entry, int32_t dataLength, StrongChecksum strong) {
    fields(reader, entry, dataLength, strong);
    if (!reader.ok()) return false;
    // Without the strong checksum dataCrc was not read from the stream, so it is not compared.
    const bool crcOk = strong == StrongChecksum::None ||
                       crc32c(entry.data.data(), static_cast<size_t>(entry.data.length())) == entry.dataCrc;
    return reader.check(BlockChecksum(entry.data.data(), entry.data.length()) == entry.dataChecksum && crcOk,
                        kCodeFileChecksum);
}

void writeArchiveEntry(ByteWriter& writer, const ArchiveEntry& entry, StrongChecksum strong) {
    // Built apart because the length prefix comes first but is known only once the fields are
    // written.
    ByteWriter frame;
    // The writer only reads the fields it is given.
    fields(frame, const_cast<ArchiveEntry&>(entry), entry.data.length(), strong);
    // The checksums are compared, not filled in, so a stale one fails with code 100.
    frame.check(BlockChecksum(entry.data.data(), entry.data.length()) == entry.dataChecksum,
                kCodeFileChecksum);
    if (strong == StrongChecksum::Crc32c)
        frame.check(crc32c(entry.data.data(), static_cast<size_t>(entry.data.length())) == entry.dataCrc,
                    kCodeFileChecksum);
    writer.check(frame.ok(), frame.failure());
    writer.i32(static_cast<int32_t>(frame.size()));
    writer.raw(frame.bytes().data(), frame.size());
}

int64_t minimumEntryBytes(int32_t dataLength, StrongChecksum strong) {
    // Measured on the field list itself, so it follows any change of the entry's fields.
    ArchiveEntry shortest;
    shortest.name = "x";
    // writeArchiveEntry compares this sum; dataCrc can stay 0, the CRC-32C of no bytes.
    shortest.dataChecksum = BlockChecksum(nullptr, 0);
    ByteWriter frame;
    writeArchiveEntry(frame, shortest, strong);
    // The frame already includes the 4-byte prefix; a negative length adds nothing, so -5 gives
    // the same as 0.
    return static_cast<int64_t>(frame.size()) + (dataLength > 0 ? dataLength : 0);
}

}  // namespace halvorn
