// Lays the product's entries out as archive chunks: the entry stream is cut into chunks of about
// the chunk size, each compressed on its own, so the installer decodes one chunk at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "builder/project.h"
#include "format/archive.h"

namespace halvorn::builder {

// The chunk size used when a project names none. The codec's matches reach back over the whole
// chunk, so larger chunks find the redundancy between files (measured on 33 MB of DLLs and texts:
// 8.6 MB archive at 256 KiB, 7.7 MB at 1 MiB, 6.4 MB at 4 MiB, 5.5 MB at 16 MiB, 5.3 MB as one
// block); the installer holds one decoded chunk beyond the current file, so 16 MiB bounds that
// memory while staying within 4 % of the best ratio.
constexpr int32_t kDefaultChunkSize = 16 << 20;

struct ArchiveLayout {
    std::vector<uint8_t> data;       // the chunks, ready for the payload
    std::vector<int32_t> fileSizes;  // per entry, for the payload header
    uint32_t checksum = 0;           // BlockChecksum of `data`
    int32_t chunkCount = 0;
    int64_t entryBytes = 0;  // the entry stream before compression
};

// Entries must carry their data and both data checksums; chunks and entries are written with
// their CRC-32C (option bit 39, which the builder always sets). Chunks are compressed in parallel;
// the result does not depend on the number of threads.
ArchiveLayout layOutArchive(const std::vector<ArchiveEntry>& entries, ArchiveCompression compression,
                            int32_t chunkSize);

}  // namespace halvorn::builder
