// Fuzz target: any bytes given to the block decoder yield a clean failure or exactly the announced
// length, and the in-place form agrees with the plain one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_format.h"

namespace {

// Announced lengths above this are capped, so that a few bytes of repeat tokens cannot make a run
// spend its time and memory writing gigabytes (which the format allows).
constexpr uint32_t kLengthCap = 1u << 20;

void check(std::vector<uint8_t> block) {
    std::vector<uint8_t> out;
    bool ok = halvorn::DecompressBlock(block.data(), block.size(), out);
    if (ok) {
        int32_t announced;
        std::memcpy(&announced, block.data() + 4, 4);
        if (announced < 0 || out.size() != static_cast<size_t>(announced)) std::abort();
    } else if (!out.empty()) {
        std::abort();
    }
    std::vector<uint8_t> buffer = block;
    if (halvorn::DecompressInPlace(buffer) != ok) std::abort();
    if (ok ? buffer != out : buffer != block) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(data, data + size);
    if (size < halvorn::block::kHeaderSize) {
        check(block);
        return 0;
    }
    uint32_t announced;
    std::memcpy(&announced, data + 4, 4);
    if (announced <= kLengthCap || announced > halvorn::block::kMaxDecodedLength) check(block);
    // The same stream behind a valid magic and a bounded length, so that mutations of the header
    // do not hide the token stream from the fuzzer.
    const uint32_t magic = halvorn::block::kMagic;
    const uint32_t length = announced % kLengthCap;
    std::memcpy(block.data(), &magic, 4);
    std::memcpy(block.data() + 4, &length, 4);
    check(block);
    return 0;
}
