// Compares the block codec with zlib level 9 and LZ4 HC level 12 on the same inputs in one run:
// compressed size, compression speed and decompression speed (MB/s of decoded output), one core.
// Each input file is cut into blocks of the same size for every codec.
//
// Usage: codec_compare [--block-mib N] [--decode-runs N] name=file...
#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Pairs the two directions of one codec behind a common signature, so a single loop in main can
// drive them all. A false result from decompress is counted by main as a failed round trip,
// whereas the compress functions shown here abort the process when the library reports an error.
struct Codec {
    const char* name;
    std::function<Bytes(const uint8_t*, size_t)> compress;
    // Decodes into `out`, which already has the original size.
    std::function<bool(const Bytes&, Bytes&)> decompress;
};

Bytes zlibCompress(const uint8_t* data, size_t size) {
    // length goes in as the capacity of the output and comes back as the number of bytes written,
    // which is why the buffer starts at zlib's worst-case size and is cut down afterwards.
    uLongf length = compressBound(static_cast<uLong>(size));
    Bytes out(length);
    if (compress2(out.data(), &length, data, static_cast<uLong>(size), 9) != Z_OK) std::abort();
    out.resize(length);
    return out;
}

bool zlibDecompress(const Bytes& in, Bytes& out) {
    uLongf length = static_cast<uLongf>(out.size());
    // uncompress replaces length with the bytes it really produced, so the comparison also rejects
    // a stream that decodes without error but to fewer bytes than the block had.
    return uncompress(out.data(), &length, in.data(), static_cast<uLong>(in.size())) == Z_OK &&
           length == out.size();
}

Bytes lz4Compress(const uint8_t* data, size_t size) {
    Bytes out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(size))));
    int length = LZ4_compress_HC(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(out.data()),
                                 static_cast<int>(size), static_cast<int>(out.size()), 12);
    // LZ4 reports failure as zero rather than through a separate code, so this test must come
    // before the value is used as a size.
    if (length <= 0) std::abort();
    out.resize(static_cast<size_t>(length));
    return out;
}

bool lz4Decompress(const Bytes& in, Bytes& out) {
    int length =
        LZ4_decompress_safe(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(out.data()),
                            static_cast<int>(in.size()), static_cast<int>(out.size()));
    // A malformed block gives a negative length, which can never equal the size of the output, so
    // one comparison covers both errors and short output.
    return length == static_cast<int>(out.size());
}

Bytes blockCompress(const uint8_t* data, size_t size, halvorn::CompressionLevel level) {
    return halvorn::CompressBlock(data, size, level);
}

bool blockDecompress(const Bytes& in, Bytes& out) {
    // The decoder sizes `out` itself, reusing its memory as the others reuse theirs.
    const size_t expected = out.size();
    // The size is compared against the value taken before the call, because the decoder may have
    // resized the vector by now.
    return halvorn::DecompressBlock(in.data(), in.size(), out) && out.size() == expected;
}

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    size_t blockBytes = size_t{16} << 20;
    int decodeRuns = 3;
    std::vector<std::pair<std::string, std::string>> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--block-mib" && i + 1 < argc) {
            blockBytes = static_cast<size_t>(std::atoi(argv[++i])) << 20;
        } else if (arg == "--decode-runs" && i + 1 < argc) {
            // At least one run is forced, even when atoi yields 0 for text that is no number;
            // otherwise the decode time would keep its starting value.
            decodeRuns = std::max(1, std::atoi(argv[++i]));
        } else if (auto eq = arg.find('='); eq != std::string::npos) {
            // Only the first equals sign separates the two parts: "dlls=a=b.bin" gives the name
            // "dlls" and the path "a=b.bin". An option left without its value has no equals sign
            // and ends up at the usage message.
            inputs.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
        } else {
            std::fprintf(stderr, "usage: codec_compare [--block-mib N] [--decode-runs N] name=file...\n");
            return 2;
        }
    }

    const Codec codecs[] = {
        {"halvorn fast",
         [](const uint8_t* d, size_t n) { return blockCompress(d, n, halvorn::CompressionLevel::Fast); },
         blockDecompress},
        {"halvorn best",
         [](const uint8_t* d, size_t n) { return blockCompress(d, n, halvorn::CompressionLevel::Best); },
         blockDecompress},
        {"zlib -9", zlibCompress, zlibDecompress},
        {"lz4 HC 12", lz4Compress, lz4Decompress},
    };

    std::printf("block size %zu MiB, decode best of %d runs\n\n", blockBytes >> 20, decodeRuns);
    std::printf("| input | size MB | codec | compressed MB | ratio | compress MB/s | decompress MB/s |\n");
    std::printf("|---|---:|---|---:|---:|---:|---:|\n");
    int failures = 0;
    for (const auto& [name, path] : inputs) {
        std::ifstream file(path, std::ios::binary);
        Bytes data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A file that failed to open yields no characters, so this one test catches it together
        // with a truly empty file and avoids dividing by a zero size below.
        if (data.empty()) {
            std::fprintf(stderr, "%s: cannot read or empty\n", path.c_str());
            return 1;
        }
        for (const Codec& codec : codecs) {
            std::vector<Bytes> blocks;
            size_t packed = 0;
            auto start = Clock::now();
            for (size_t at = 0; at < data.size(); at += blockBytes) {
                // The last block takes what is left: 40,000,000 bytes in 16 MiB blocks become two
                // of 16,777,216 and one of 6,445,568.
                blocks.push_back(codec.compress(data.data() + at, std::min(blockBytes, data.size() - at)));
                packed += blocks.back().size();
            }
            const double compressTime = seconds(start);

            double decodeTime = 1e30;
            Bytes out;
            for (int run = 0; run < decodeRuns; ++run) {
                double total = 0;
                for (size_t b = 0; b < blocks.size(); ++b) {
                    const size_t at = b * blockBytes;
                    // Resizing stays outside the timed span. It also tells the decompressor how
                    // many bytes to expect.
                    out.resize(std::min(blockBytes, data.size() - at));
                    auto t = Clock::now();
                    bool ok = codec.decompress(blocks[b], out);
                    total += seconds(t);
                    // The comparison with the input runs after the clock has been read, so
                    // checking costs no measured time.
                    if (!ok || std::memcmp(out.data(), data.data() + at, out.size()) != 0) {
                        std::fprintf(stderr, "%s: %s does not round-trip block %zu\n", name.c_str(),
                                     codec.name, b);
                        // Counted per run, so a block that fails in each of three runs adds three.
                        // The measurement goes on, and only the exit code reflects it.
                        ++failures;
                    }
                }
                decodeTime = std::min(decodeTime, total);
            }
            const double mb = static_cast<double>(data.size()) / 1e6;
            std::printf("| %s | %.1f | %s | %.2f | %.3f | %.1f | %.0f |\n", name.c_str(), mb, codec.name,
                        static_cast<double>(packed) / 1e6,
                        static_cast<double>(packed) / static_cast<double>(data.size()), mb / compressTime,
                        mb / decodeTime);
            std::fflush(stdout);
        }
    }
    return failures == 0 ? 0 : 1;
}
