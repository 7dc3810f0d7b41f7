// Fuzz target: any bytes given to the zstd chunk decoder yield a clean failure (nothing left in the
// output) or exactly the announced length, whatever the frame inside claims.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/chunk_codec.h"

namespace {

// Announced lengths are kept below this, so that a run spends its time in the frame decoder and
// not in allocating what a header claims.
constexpr uint32_t kLengthCap = 1u << 20;

void check(const std::vector<uint8_t>& chunk) {
    std::vector<uint8_t> out{1};
    const bool ok = halvorn::decodeChunk(halvorn::ChunkMethod::Zstd, chunk.data(), chunk.size(), out);
    if (ok) {
        const int64_t announced =
            halvorn::announcedChunkLength(halvorn::ChunkMethod::Zstd, chunk.data(), chunk.size());
        if (announced < 0 || out.size() != static_cast<size_t>(announced)) std::abort();
    } else if (!out.empty()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input is taken as the frame behind a valid header whose length the first four bytes
    // choose (so that mutations reach the frame decoder), and once as it is.
    std::vector<uint8_t> raw(data, data + size);
    uint32_t announced = 0;
    if (size >= 8) std::memcpy(&announced, data + 4, 4);
    if (size < 8 || announced <= kLengthCap) check(raw);
    if (size < 4) return 0;
    uint32_t length = 0;
    std::memcpy(&length, data, 4);
    length %= kLengthCap;
    std::vector<uint8_t> chunk(halvorn::zstd_chunk::kHeaderSize);
    const uint32_t magic = halvorn::zstd_chunk::kMagic;
    std::memcpy(chunk.data(), &magic, 4);
    std::memcpy(chunk.data() + 4, &length, 4);
    chunk.insert(chunk.end(), data + 4, data + size);
    check(chunk);
    return 0;
}
