// The encoder's side of the token stream: bit costs of each token and the writer that emits them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/block_format.h"

namespace halvorn::block {

// Bits of one prefixed integer, indexed by the bit width of its raw value (0 to 32).
struct PrefixedCostTable {
    uint8_t bits[33];
    constexpr explicit PrefixedCostTable(const PrefixedField& field) : bits{} {
        for (unsigned w = 0; w <= 32; ++w)
            bits[w] = static_cast<uint8_t>(prefixedBits(field, w == 0 ? 0 : uint32_t{1} << (w - 1)));
    }
    constexpr unsigned operator()(uint32_t raw) const { return bits[std::bit_width(raw)]; }
};

inline constexpr PrefixedCostTable kLiteralCountBits{kLiteralCount};
inline constexpr PrefixedCostTable kMatchLengthBits{kMatchLength};
inline constexpr PrefixedCostTable kMatchDistanceBits{kMatchDistance};
inline constexpr PrefixedCostTable kRepeatCountBits{kRepeatCount};

// Shortest token lengths the format can express.
inline constexpr uint32_t kMinMatch = kMatchLength.added;
inline constexpr uint32_t kMinRepeat = kRepeatCount.added;

// Stream bits of whole tokens. Lengths and distances are at least the field's bias.
inline uint64_t literalRunBits(uint64_t count) {
    return kLiteralTagBits + kLiteralCountBits(static_cast<uint32_t>(count - kLiteralCount.added)) +
           8 * count;
}
inline unsigned matchBits(uint32_t length, uint32_t distance) {
    return kLongTagBits + kMatchLengthBits(length - kMatchLength.added) +
           kMatchDistanceBits(distance - kMatchDistance.added);
}
inline unsigned repeatBits(uint32_t count) {
    return kLongTagBits + 8 + kRepeatCountBits(count - kRepeatCount.added);
}

// Writes a block: the header, then tokens in stream order through a 64-bit accumulator. The input
// is at most kMaxDecodedLength bytes, so one token always holds a whole run, match or repeat.
class TokenWriter {
public:
    explicit TokenWriter(size_t inputSize);

    // Literal runs that continue each other (the parser's pieces of one stretch of input) are
    // written as one run.
    void literals(const uint8_t* bytes, size_t count);
    // `distance` back, `length` <= `distance`.
    void match(size_t length, size_t distance);
    void repeat(uint8_t byte, size_t count);

    // Flushes the last bits and returns the block.
    std::vector<uint8_t> finish();

private:
    void put(uint64_t value, unsigned width);  // width <= 32
    void prefixed(const PrefixedField& field, uint32_t raw);
    void flushLiterals();

    std::vector<uint8_t> out_;
    uint64_t acc_ = 0;
    unsigned count_ = 0;
    const uint8_t* pending_ = nullptr;
    size_t pendingCount_ = 0;
};

}  // namespace halvorn::block
