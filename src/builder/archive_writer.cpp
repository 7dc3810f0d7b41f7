// Entry stream, chunk cuts and chunk compression.
#include "builder/archive_writer.h"

#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "builder/build_error.h"
#include "codec/block_encoder.h"
#include "codec/chunk_codec.h"
#include "core/checksum.h"
#include "core/crc32c.h"

namespace halvorn::builder {
namespace {

// zstd's levels for the two settings (see the README's "Compression" for the measurements).
constexpr int kZstdBestLevel = 17;
constexpr int kZstdFastLevel = 9;

// Lets unique_ptr release the context on each way out of compressZstdChunk, including the
// exceptions thrown by check.
struct FreeEncoder {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};

// zstd returns sizes and errors through the same size_t, so each result has to pass through here
// before it is used as a number.
void check(size_t result) {
    if (ZSTD_isError(result)) throw BuildError(std::string("zstd: ") + ZSTD_getErrorName(result));
}

// The smallest window (a power of two, within zstd's limits) that spans `size` bytes.
int windowLog(size_t size) {
    // Doubles from 1 KiB until the size fits: 16 MiB gives 24, one byte more gives 25, and
    // anything up to 1024 bytes stays at 10. Sizes above 1 GiB stop at 30, so there the window is
    // smaller than the chunk.
    int log = 10;  // zstd's smallest window
    while (log < 30 && (size_t{1} << log) < size) ++log;
    return log;
}

}  // namespace

std::vector<uint8_t> compressZstdChunk(const uint8_t* data, size_t size, ArchiveCompression compression) {
    if (size > static_cast<size_t>(INT32_MAX)) throw BuildError("a chunk is larger than 2 GB");
    const std::unique_ptr<ZSTD_CCtx, FreeEncoder> encoder(ZSTD_createCCtx());
    if (!encoder) throw BuildError("zstd: out of memory");
    ZSTD_CCtx* c = encoder.get();
    check(ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel,
                                 compression == ArchiveCompression::Fast ? kZstdFastLevel : kZstdBestLevel));
    check(ZSTD_CCtx_setParameter(c, ZSTD_c_enableLongDistanceMatching, 1));
    check(ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, windowLog(size)));
    check(ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 0));
    check(ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, 1));
    // ZSTD_compressBound covers the worst case for incompressible data, so the frame has room
    // behind the header; the surplus is cut off at the end.
    std::vector<uint8_t> out(zstd_chunk::kHeaderSize + ZSTD_compressBound(size));
    const auto length = static_cast<uint32_t>(size);
    const uint32_t magic = zstd_chunk::kMagic;
    // Writes both numbers byte by byte with the lowest byte first, so the result is the same on
    // any host. A length of 16 MiB, 0x01000000, becomes 00 00 00 01.
    for (int i = 0; i < 4; ++i) {
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(magic >> (8 * i));
        out[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(length >> (8 * i));
    }
    const size_t frame = ZSTD_compress2(c, out.data() + zstd_chunk::kHeaderSize,
                                        out.size() - zstd_chunk::kHeaderSize, data, size);
    // An error code read as a length would be enormous, so this must precede the resize.
    check(frame);
    out.resize(zstd_chunk::kHeaderSize + frame);
    return out;
}

ArchiveLayout layOutArchive(const std::vector<ArchiveEntry>& entries, ArchiveCompression compression,
                            int32_t chunkSize, ArchiveCodec codec, const ArchiveWork& work) {
    ArchiveLayout layout;
    ByteWriter stream;
    std::vector<size_t> prefixes;  // where each entry's length prefix starts in the stream
    for (const ArchiveEntry& e : entries) {
        // Taken before the entry is written, when the stream's size is exactly the offset where
        // the entry will begin.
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
        // With a chunk size of 100 and a prefix of, say, 4 bytes at offset 98, the cut moves from
        // 100 to 98 and the next chunk starts there. Requiring the prefix to lie beyond start
        // keeps a chunk from becoming empty, which would stop the loop from advancing.
        if (prefix != prefixes.end() && *prefix<end&& * prefix> start) end = *prefix;
        chunks.emplace_back(start, end - start);
        start = end;
    }

    // Each chunk is compressed on its own, so the thread that takes it does not change its bytes.
    std::vector<std::vector<uint8_t>> stored(chunks.size());
    std::atomic<size_t> next{0};
    std::mutex reporting;
    int64_t done = 0;
    std::exception_ptr failure;
    auto compressChunks = [&] {
        try {
            // The atomic counter hands each index to exactly one worker. Since the result vector
            // already has its final size and each worker writes only its own slot, storing needs
            // no lock.
            for (size_t i = next++; i < chunks.size(); i = next++) {
                const uint8_t* data = bytes.data() + chunks[i].first;
                const size_t size = chunks[i].second;
                if (compression == ArchiveCompression::None)
                    stored[i].assign(data, data + size);
                else if (codec == ArchiveCodec::Zstd)
                    stored[i] = compressZstdChunk(data, size, compression);
                else
                    stored[i] =
                        CompressBlock(data, size,
                                      compression == ArchiveCompression::Best ? CompressionLevel::Best
                                                                              : CompressionLevel::Fast);
                // The lock covers both the total and the callback, so reported totals never go
                // backwards. If the callback throws, unwinding releases the mutex before the
                // handler below takes it again.
                const std::lock_guard<std::mutex> lock(reporting);
                done += static_cast<int64_t>(size);
                if (work.compressed) work.compressed(done, layout.entryBytes);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(reporting);
            if (!failure) failure = std::current_exception();
            // Pushes the counter past the end, so the other workers finish the chunk they hold and
            // take no more. Only the first exception is kept.
            next = chunks.size();
        }
    };
    const unsigned cores =
        work.threads > 0 ? work.threads : std::max(1u, std::thread::hardware_concurrency());
    // No more threads than chunks. With no chunks the count is still one, and the calling thread
    // simply finds nothing to do.
    const unsigned threads = std::max(1u, std::min<unsigned>(cores, static_cast<unsigned>(chunks.size())));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(compressChunks);
    // The calling thread works as well, which is why the pool starts counting at 1.
    compressChunks();
    for (std::thread& t : pool) t.join();
    // Rethrown only after all joins, because the workers use locals of this function by reference.
    if (failure) std::rethrow_exception(failure);

    ByteWriter out;
    constexpr int32_t kHeaderSize = chunkHeaderSize(StrongChecksum::Crc32c);
    int64_t left = 0;
    for (const auto& s : stored) left += kHeaderSize + static_cast<int64_t>(s.size());
    for (auto& s : stored) {
        ArchiveChunkHeader header{static_cast<int32_t>(s.size()),
                                  BlockChecksum(s.data(), static_cast<int32_t>(s.size())),
                                  crc32c(s.data(), s.size())};
        // Each header records the bytes that follow it, its own data included. For stored chunks
        // of 100 and 50 bytes and a header of H, the first header says 150 + H and the second says
        // 50.
        left -= kHeaderSize;
        fields(out, header, left, StrongChecksum::Crc32c);
        out.raw(s.data(), s.size());
        left -= static_cast<int64_t>(s.size());
    }
    // Must come before the casts below, which hold the archive's size in 32 signed bits.
    if (!out.ok() || out.size() > static_cast<size_t>(INT32_MAX))
        throw BuildError("the archive is too large for one installer");
    layout.chunkCount = static_cast<int32_t>(stored.size());
    layout.data = out.take();
    layout.checksum = BlockChecksum(layout.data.data(), static_cast<int32_t>(layout.data.size()));
    return layout;
}

}  // namespace halvorn::builder
