// Entry reading and writing over the archive's one field list.
#include "format/archive.h"

#include <cstring>

#include "core/checksum.h"

namespace halvorn {
namespace {

constexpr const char* kKindNames[] = {"InstallDirFile",
                                      "SharedDirFile",
                                      nullptr,
                                      nullptr,
                                      "Font",
                                      "StartupProgram",
                                      "SystemFile",
                                      "SystemComServer",
                                      "SystemTypeLibrary",
                                      "InstallDirIfNewer"};

}  // namespace

const char* destinationKindName(int32_t kind) {
    return destinationKindValid(kind) ? kKindNames[kind] : nullptr;
}

int32_t destinationKindOf(const char* name) {
    for (int32_t k = 0; k < static_cast<int32_t>(sizeof kKindNames / sizeof kKindNames[0]); ++k)
        if (kKindNames[k] != nullptr && std::strcmp(kKindNames[k], name) == 0) return k;
    return -1;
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
