// Encoding of compressed blocks: every input comes back exactly through the decoder, and the best
// level comes close to the cheapest token sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"
#include "codec/block_writer.h"

namespace halvorn {
namespace {

using Bytes = std::vector<uint8_t>;

// A fixed pseudo-random sequence, so that failures reproduce.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 16;  // the low bits of this generator repeat early
    }
    Bytes bytes(size_t n, uint32_t alphabet = 256) {
        Bytes out(n);
        for (uint8_t& b : out) b = static_cast<uint8_t>(next() % alphabet);
        return out;
    }

private:
    uint32_t state_;
};

Bytes repeated(const std::string& unit, size_t total) {
    Bytes out;
    while (out.size() < total) out.push_back(static_cast<uint8_t>(unit[out.size() % unit.size()]));
    return out;
}

Bytes words(size_t total) {
    static const char* const vocabulary[] = {"the ",      "installer ", "writes ", "files ",
                                             "into ",     "a ",         "folder ", "and ",
                                             "registry ", "keys.\r\n",  "Setup ",  "of "};
    Noise noise(7);
    Bytes out;
    while (out.size() < total) {
        for (const char* c = vocabulary[noise.next() % 12]; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
    }
    out.resize(total);
    return out;
}

struct Sample {
    const char* name;
    Bytes data;
};

std::vector<Sample> samples() {
    Noise noise(1);
    std::vector<Sample> out = {
        {"empty", {}},
        {"one byte", {42}},
        {"three bytes", {1, 2, 3}},
        {"equal bytes", Bytes(1000, 0)},
        {"equal bytes past a segment", Bytes(200000, 0xFF)},
        {"period 2", repeated("ab", 5000)},
        {"period 3", repeated("xyz", 777)},
        {"period 5", repeated("hello", 4099)},
        {"words", words(300000)},
        {"random", noise.bytes(70000)},
        {"small alphabet", noise.bytes(50000, 3)},
    };
    // Copies far back (beyond every short distance class and across segments) amid noise.
    Bytes far = noise.bytes(300000);
    far.insert(far.end(), far.begin() + 1000, far.begin() + 40000);
    far.insert(far.end(), far.begin() + 250000, far.begin() + 250100);
    out.push_back({"far copies", far});
    // Short runs, matches and literals interleaved.
    Bytes mixed;
    for (int i = 0; i < 2000; ++i) {
        uint32_t kind = noise.next() % 3;
        if (kind == 0) mixed.insert(mixed.end(), 3 + noise.next() % 6, static_cast<uint8_t>(noise.next()));
        if (kind == 1 && mixed.size() > 50) {
            size_t from = mixed.size() - 4 - noise.next() % 40;
            size_t length = 4 + noise.next() % 12;
            for (size_t j = 0; j < length; ++j) mixed.push_back(mixed[from + j]);
        }
        if (kind == 2) {
            Bytes lit = noise.bytes(1 + noise.next() % 9);
            mixed.insert(mixed.end(), lit.begin(), lit.end());
        }
    }
    out.push_back({"mixed tokens", mixed});
    return out;
}

TEST(BlockEncoder, RoundTripsAtBothLevels) {
    for (const Sample& s : samples()) {
        for (CompressionLevel level : {CompressionLevel::Fast, CompressionLevel::Best}) {
            SCOPED_TRACE(std::string(s.name) + (level == CompressionLevel::Fast ? " fast" : " best"));
            Bytes block = CompressBlock(s.data.data(), s.data.size(), level);
            Bytes decoded;
            ASSERT_TRUE(DecompressBlock(block.data(), block.size(), decoded));
            EXPECT_EQ(decoded, s.data);
            EXPECT_EQ(CompressBlock(s.data.data(), s.data.size(), level), block) << "not deterministic";
            // Literals cost 8 bits a byte plus a count now and then: the bound for any input.
            EXPECT_LE(block.size(), 8 + s.data.size() + s.data.size() / 32 + 1);
        }
    }
}

TEST(BlockEncoder, BestLevelIsNeverWorseThanFastOnStructuredData) {
    for (const Sample& s : samples()) {
        if (s.data.size() < 1000) continue;
        SCOPED_TRACE(s.name);
        EXPECT_LE(CompressBlock(s.data.data(), s.data.size(), CompressionLevel::Best).size(),
                  CompressBlock(s.data.data(), s.data.size(), CompressionLevel::Fast).size());
    }
}

// The cheapest token sequence, by trying every match at every distance: slow, for small inputs.
uint64_t cheapestBits(const Bytes& data) {
    const size_t n = data.size();
    const uint64_t none = std::numeric_limits<uint64_t>::max();
    std::vector<uint64_t> viaToken(n + 1, none), viaRun(n + 1, none);
    viaToken[0] = 0;
    for (size_t i = 0; i <= n; ++i) {
        for (size_t j = 0; j < i; ++j)  // a literal run from j to i starts after a token
            if (viaToken[j] != none)
                viaRun[i] = std::min(viaRun[i], viaToken[j] + block::literalRunBits(i - j));
        if (i == n) break;
        uint64_t here = std::min(viaToken[i], viaRun[i]);
        size_t run = 1;
        while (i + run < n && data[i + run] == data[i]) ++run;
        for (size_t r = 3; r <= run; ++r)
            viaToken[i + r] = std::min(viaToken[i + r], here + block::repeatBits(static_cast<uint32_t>(r)));
        for (size_t d = 4; d <= i; ++d) {
            size_t length = 0;
            while (i + length < n && length < d && data[i + length] == data[i - d + length]) ++length;
            for (size_t l = 4; l <= length; ++l) {
                uint64_t cost = here + block::matchBits(static_cast<uint32_t>(l), static_cast<uint32_t>(d));
                viaToken[i + l] = std::min(viaToken[i + l], cost);
            }
        }
    }
    return std::min(viaToken[n], viaRun[n]);
}

TEST(BlockEncoder, BestLevelComesCloseToTheCheapestTokens) {
    Noise noise(3);
    const Bytes inputs[] = {repeated("abcabd", 300), noise.bytes(400, 4), words(500), Bytes(700, 9),
                            noise.bytes(300, 2)};
    for (const Bytes& data : inputs) {
        SCOPED_TRACE(std::string(data.begin(), data.begin() + 12));
        uint64_t bits = cheapestBits(data);
        Bytes block = CompressBlock(data.data(), data.size(), CompressionLevel::Best);
        // The tree does not offer every closest match, and long matches are taken greedily:
        // a little above the optimum is expected, much above is a fault in the parse.
        const double optimum = static_cast<double>(block::kHeaderSize + (bits + 7) / 8);
        EXPECT_LE(static_cast<double>(block.size()), optimum * 1.15);
        EXPECT_GE(static_cast<double>(block.size()), optimum);
    }
    // One repeat token: tag, byte and a 10-bit count with 9 prefix bits.
    Bytes run(1000, 'x');
    EXPECT_EQ(CompressBlock(run.data(), run.size(), CompressionLevel::Best).size(), 8u + 4u);
}

TEST(BlockEncoder, RefusesInputsTheLengthFieldCannotHold) {
    const uint8_t byte = 0;
    // The size is refused before any byte is read.
    EXPECT_TRUE(CompressBlock(&byte, kMaxBlockInput + size_t{1}, CompressionLevel::Fast).empty());
}

}  // namespace
}  // namespace halvorn
