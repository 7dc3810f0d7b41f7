// Lays the product's entries out as archive chunks: the entry stream is cut into chunks of about
// the chunk size, each compressed on its own, so the installer decodes one chunk at a time.
#pragma once

#include <cstdint>
#include <functional>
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

// How the chunks are compressed: on how many threads (0: one per core), and what is reported
// while they are.
struct ArchiveWork {
    unsigned threads = 0;
    // Called after each chunk, from the thread that compressed it but never from two at once:
    // the entry-stream bytes compressed so far and their total.
    std::function<void(int64_t, int64_t)> compressed;
};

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
                            int32_t chunkSize, ArchiveCodec codec = ArchiveCodec::Block,
                            const ArchiveWork& work = {});

// One zstd chunk (codec/chunk_codec.h) of `size` bytes: long matching over a window as large as
// the chunk, no frame checksum (the chunk carries its own), the same bytes on every run.
std::vector<uint8_t> compressZstdChunk(const uint8_t* data, size_t size, ArchiveCompression compression);

}  // namespace halvorn::builder
