// Fuzz target: every input, encoded at either level, decodes back to exactly itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"

// Runs the encoder and the plain decoder back to back; std::abort is how a mismatch reaches the
// fuzzer, and it still works under NDEBUG, where an assert would vanish.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (halvorn::CompressionLevel level :
         {halvorn::CompressionLevel::Fast, halvorn::CompressionLevel::Best}) {
        std::vector<uint8_t> block = halvorn::CompressBlock(data, size, level);
        std::vector<uint8_t> out;
        if (!halvorn::DecompressBlock(block.data(), block.size(), out)) std::abort();
        // Lengths are compared first, so std::equal cannot read past the end of data.
        if (out.size() != size || (size > 0 && !std::equal(out.begin(), out.end(), data))) std::abort();
    }
    return 0;
}
