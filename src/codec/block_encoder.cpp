/*
 * Rejects oversized input, then lets the parser chosen by level feed tokens to one writer, whose
 * finished bytes are the block.
 */
#include "codec/block_encoder.h"

#include "codec/block_parsers.h"
#include "codec/block_writer.h"

namespace halvorn {

std::vector<uint8_t> CompressBlock(const uint8_t* data, size_t size, CompressionLevel level) {
    if (size > kMaxBlockInput) return {};
    block::TokenWriter writer(size);
    // Empty input skips parsing and yields the 8-byte header alone.
    if (size > 0) {
        if (level == CompressionLevel::Best)
            block::parseOptimal(data, size, writer);
        else
            block::parseLazy(data, size, writer);
    }
    return writer.finish();
}

}  // namespace halvorn
