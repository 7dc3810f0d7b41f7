// Chunks of both methods through the one decoding entry: zstd chunks as the builder writes them,
// and the damage the decoder must refuse (a frame that yields more or fewer bytes than announced).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "builder/archive_writer.h"
#include "codec/block_encoder.h"
#include "codec/chunk_codec.h"

namespace halvorn {
namespace {

using Bytes = std::vector<uint8_t>;
using builder::ArchiveCompression;
using builder::compressZstdChunk;

// Bytes that repeat what came 3000 bytes before, with one byte in eight random.
Bytes sample(size_t size) {
    Bytes out(size);
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = i >= 3000 && (x >> 16) % 8 != 0 ? out[i - 3000] : static_cast<uint8_t>(x >> 24);
    }
    return out;
}

void setLength(Bytes& chunk, int32_t length) {
    ASSERT_GE(chunk.size(), zstd_chunk::kHeaderSize);
    std::memcpy(chunk.data() + 4, &length, 4);  // little-endian, like the targets
}

TEST(ChunkCodec, ZstdChunksRoundTripAtBothLevels) {
    for (ArchiveCompression level : {ArchiveCompression::Fast, ArchiveCompression::Best}) {
        for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{256} << 10}) {
            const Bytes plain = sample(size);
            const Bytes chunk = compressZstdChunk(plain.data(), plain.size(), level);
            EXPECT_EQ(announcedChunkLength(ChunkMethod::Zstd, chunk.data(), chunk.size()),
                      static_cast<int64_t>(size));
            // The repeats are found: well below the plain size.
            if (size > 4096) {
                EXPECT_LT(chunk.size(), size / 2);
            }
            Bytes out{1, 2, 3};
            ASSERT_TRUE(decodeChunk(ChunkMethod::Zstd, chunk.data(), chunk.size(), out)) << size;
            EXPECT_EQ(out, plain);
            // The same input gives the same bytes, run after run.
            EXPECT_EQ(compressZstdChunk(plain.data(), plain.size(), level), chunk);
        }
    }
}

TEST(ChunkCodec, DamagedZstdChunksFailAndLeaveNothing) {
    const Bytes plain = sample(20000);
    const Bytes good = compressZstdChunk(plain.data(), plain.size(), ArchiveCompression::Fast);
    struct Case {
        const char* what;
        Bytes chunk;
    };
    std::vector<Case> cases;
    auto edited = [&](const char* what, auto edit) {
        Bytes c = good;
        edit(c);
        cases.push_back({what, c});
    };
    edited("announces one byte more than the frame holds", [](Bytes& c) { setLength(c, 20001); });
    edited("announces one byte less", [](Bytes& c) { setLength(c, 19999); });
    edited("announces nothing", [](Bytes& c) { setLength(c, 0); });
    edited("announces a negative length", [](Bytes& c) { setLength(c, -1); });
    edited("announces more than any frame of its size can hold", [](Bytes& c) { setLength(c, 0x7FFFFFFF); });
    edited("the block method's magic", [](Bytes& c) { c[0] ^= 0xFF; });
    edited("truncated frame", [](Bytes& c) { c.resize(c.size() - 5); });
    edited("header only", [](Bytes& c) { c.resize(zstd_chunk::kHeaderSize); });
    edited("shorter than a header", [](Bytes& c) { c.resize(5); });
    edited("a frame of another kind (its magic bent)", [](Bytes& c) { c[zstd_chunk::kHeaderSize] ^= 1; });
    // A frame that says it holds more than the chunk announces, and decodes to it.
    const Bytes longer = sample(20001);
    Bytes claimsMore = compressZstdChunk(longer.data(), longer.size(), ArchiveCompression::Fast);
    setLength(claimsMore, 20000);
    cases.push_back({"frame content larger than announced", claimsMore});
    for (const Case& c : cases) {
        Bytes out{9};
        EXPECT_FALSE(decodeChunk(ChunkMethod::Zstd, c.chunk.data(), c.chunk.size(), out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(ChunkCodec, EachMethodRefusesTheOthersChunks) {
    const Bytes plain = sample(5000);
    const Bytes zstd = compressZstdChunk(plain.data(), plain.size(), ArchiveCompression::Fast);
    const Bytes block = CompressBlock(plain.data(), plain.size(), CompressionLevel::Fast);
    Bytes out;
    EXPECT_FALSE(decodeChunk(ChunkMethod::Block, zstd.data(), zstd.size(), out));
    EXPECT_FALSE(decodeChunk(ChunkMethod::Zstd, block.data(), block.size(), out));
    EXPECT_EQ(announcedChunkLength(ChunkMethod::Zstd, block.data(), block.size()), -1);
    ASSERT_TRUE(decodeChunk(ChunkMethod::Block, block.data(), block.size(), out));
    EXPECT_EQ(out, plain);
    EXPECT_EQ(announcedChunkLength(ChunkMethod::Block, block.data(), block.size()), 5000);
}

}  // namespace
}  // namespace halvorn
