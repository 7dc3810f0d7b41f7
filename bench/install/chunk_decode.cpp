// How fast the block decoder runs where the installer runs it: compresses a file in chunks, then
// decodes every chunk into a fresh buffer (first touch of new pages for each chunk) and into one
// buffer used again, and prints MB/s of decoded output for both.
//
// Usage: chunk_decode FILE [CHUNK-MIB] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

enum class Buffer { FreshPerChunk, Reused };

double decodeSeconds(const std::vector<Bytes>& blocks, Buffer buffer) {
    const auto start = Clock::now();
    Bytes reused;
    for (const Bytes& block : blocks) {
        if (buffer == Buffer::Reused) {
            if (!halvorn::DecompressBlock(block.data(), block.size(), reused)) std::abort();
        } else {
            Bytes fresh;
            if (!halvorn::DecompressBlock(block.data(), block.size(), fresh)) std::abort();
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: chunk_decode FILE [CHUNK-MIB] [RUNS]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t chunk = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 16) << 20;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    std::vector<Bytes> blocks;
    for (size_t at = 0; at < data.size(); at += chunk) {
        const size_t n = std::min(chunk, data.size() - at);
        blocks.push_back(halvorn::CompressBlock(data.data() + at, n, halvorn::CompressionLevel::Fast));
    }
    const double mb = static_cast<double>(data.size()) / 1e6;
    for (Buffer buffer : {Buffer::FreshPerChunk, Buffer::Reused}) {
        double best = 1e9;
        for (int i = 0; i < runs; ++i) best = std::min(best, decodeSeconds(blocks, buffer));
        std::printf("%-16s %8.1f MB/s (%.1f MB in %zu chunks, best of %d)\n",
                    buffer == Buffer::Reused ? "reused buffer" : "fresh per chunk", mb / best, mb,
                    blocks.size(), runs);
    }
    return 0;
}
