// Encoding of compressed blocks (the format is described in codec/block_format.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/block_format.h"

namespace halvorn {

enum class CompressionLevel {
    Fast,  // lazy parsing over hash chains: for trial builds
    Best,  // the cheapest token sequence for the format's bit costs, over a far-reaching match finder
};

// The largest input one block can hold (its length field is a signed 32-bit number).
inline constexpr size_t kMaxBlockInput = block::kMaxDecodedLength;

// Encodes `size` bytes as one block that DecompressBlock turns back into exactly those bytes.
// The same input and level always give the same block. An input larger than kMaxBlockInput
// cannot be expressed; the result is then empty (a valid block is never empty).
std::vector<uint8_t> CompressBlock(const uint8_t* data, size_t size, CompressionLevel level);

}  // namespace halvorn
