// Entry stream, chunk cuts and chunk compression.
#include "builder/archive_writer.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "builder/build_error.h"
#include "codec/block_encoder.h"
#include "core/checksum.h"
#include "core/crc32c.h"

namespace halvorn::builder {

ArchiveLayout layOutArchive(const std::vector<ArchiveEntry>& entries, ArchiveCompression compression,
                            int32_t chunkSize) {
    ArchiveLayout layout;
    ByteWriter stream;
    std::vector<size_t> prefixes;  // where each entry's length prefix starts in the stream
    for (const ArchiveEntry& e : entries) {
        prefixes.push_back(stream.size());
        writeArchiveEntry(stream, e, StrongChecksum::Crc32c);
        if (!stream.ok())
            throw BuildError(std::string(e.name.c_str()) + ": the entry cannot be written (code " +
                             std::to_string(stream.failure()) + ")");
        layout.fileSizes.push_back(e.data.length());
    }
    const std::vector<uint8_t>& bytes = stream.bytes();
    layout.entryBytes = static_cast<int64_t>(bytes.size());

    // Cut points: every chunkSize bytes, moved back to the start of a length prefix that the cut
    // would split (a prefix must lie wholly inside one chunk).
    std::vector<std::pair<size_t, size_t>> chunks;
    size_t start = 0;
    auto prefix = prefixes.begin();
    while (start < bytes.size()) {
        size_t end = std::min(bytes.size(), start + static_cast<size_t>(chunkSize));
        while (prefix != prefixes.end() && *prefix + kEntryPrefixSize <= end) ++prefix;
        if (prefix != prefixes.end() && *prefix<end&& * prefix> start) end = *prefix;
        chunks.emplace_back(start, end - start);
        start = end;
    }

    std::vector<std::vector<uint8_t>> stored(chunks.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < chunks.size(); i = next++) {
            const uint8_t* data = bytes.data() + chunks[i].first;
            const size_t size = chunks[i].second;
            if (compression == ArchiveCompression::None)
                stored[i].assign(data, data + size);
            else
                stored[i] = CompressBlock(data, size,
                                          compression == ArchiveCompression::Best ? CompressionLevel::Best
                                                                                  : CompressionLevel::Fast);
        }
    };
    const unsigned threads = std::max(
        1u, std::min<unsigned>(std::thread::hardware_concurrency(), static_cast<unsigned>(chunks.size())));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();

    ByteWriter out;
    constexpr int32_t kHeaderSize = chunkHeaderSize(StrongChecksum::Crc32c);
    int64_t left = 0;
    for (const auto& s : stored) left += kHeaderSize + static_cast<int64_t>(s.size());
    for (auto& s : stored) {
        ArchiveChunkHeader header{static_cast<int32_t>(s.size()),
                                  BlockChecksum(s.data(), static_cast<int32_t>(s.size())),
                                  crc32c(s.data(), s.size())};
        left -= kHeaderSize;
        fields(out, header, left, StrongChecksum::Crc32c);
        out.raw(s.data(), s.size());
        left -= static_cast<int64_t>(s.size());
    }
    if (!out.ok() || out.size() > static_cast<size_t>(INT32_MAX))
        throw BuildError("the archive is too large for one installer");
    layout.chunkCount = static_cast<int32_t>(stored.size());
    layout.data = out.take();
    layout.checksum = BlockChecksum(layout.data.data(), static_cast<int32_t>(layout.data.size()));
    return layout;
}

}  // namespace halvorn::builder
