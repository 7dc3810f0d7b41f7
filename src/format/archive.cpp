// Entry reading and writing over the archive's one field list.
#include "format/archive.h"

#include <optional>

#include "core/checksum.h"

namespace halvorn {

const char* destinationKindName(int32_t kind) {
    return destinationKindValid(kind) ? nameOf(kDestinationKindNames, static_cast<DestinationKind>(kind))
                                      : nullptr;
}

int32_t destinationKindOf(const char* name) {
    const std::optional<DestinationKind> kind = valueNamed(kDestinationKindNames, name);
    return kind ? storedValue(*kind) : -1;
}

bool readArchiveEntry(ByteReader& reader, ArchiveEntry& entry, int32_t dataLength) {
    fields(reader, entry, dataLength);
    if (!reader.ok()) return false;
    return reader.check(BlockChecksum(entry.data.data(), entry.data.length()) == entry.dataChecksum,
                        kCodeFileChecksum);
}

void writeArchiveEntry(ByteWriter& writer, const ArchiveEntry& entry) {
    ByteWriter frame;
    // The writer only reads the fields it is given.
    fields(frame, const_cast<ArchiveEntry&>(entry), entry.data.length());
    frame.check(BlockChecksum(entry.data.data(), entry.data.length()) == entry.dataChecksum,
                kCodeFileChecksum);
    writer.check(frame.ok(), frame.failure());
    writer.i32(static_cast<int32_t>(frame.size()));
    writer.raw(frame.bytes().data(), frame.size());
}

}  // namespace halvorn
