// Decoding a chunk by its method: the format's own block decoder, or zstd's decoder bounded to the
// announced length.
#include "codec/chunk_codec.h"

#include <memory>

#include "codec/block_decoder.h"
#include "codec/block_format.h"

#ifndef HALVORN_WITHOUT_ZSTD
#include <zstd.h>
#endif

namespace halvorn {
namespace {

// No zstd block of fewer than 4 bytes (3 of header, 1 repeated byte) decodes to more than 128 KiB,
// so a frame cannot produce more than this per stored byte: a length beyond it is damage, found
// before the output is allocated.
constexpr uint64_t kMaxZstdExpansion = (uint64_t{128} << 10) / 4;

uint32_t u32At(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

#ifndef HALVORN_WITHOUT_ZSTD
struct FreeDecoder {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

bool decodeZstd(const uint8_t* chunk, size_t size, size_t length, std::vector<uint8_t>& out) {
    const std::unique_ptr<ZSTD_DCtx, FreeDecoder> decoder(ZSTD_createDCtx());
    if (!decoder) return false;
    // The frame's window may span the whole chunk; decoding in one call into the output needs no
    // window buffer, so the limit only has to admit it.
    ZSTD_DCtx_setParameter(decoder.get(), ZSTD_d_windowLogMax, sizeof(size_t) == 8 ? 31 : 30);
    out.resize(length);
    // An empty chunk still hands the decoder a valid pointer (with no room behind it).
    uint8_t none = 0;
    uint8_t* to = length == 0 ? &none : out.data();
    const size_t produced = ZSTD_decompressDCtx(decoder.get(), to, length, chunk + zstd_chunk::kHeaderSize,
                                                size - zstd_chunk::kHeaderSize);
    return !ZSTD_isError(produced) && produced == length;
}
#endif

}  // namespace

int64_t announcedChunkLength(ChunkMethod method, const uint8_t* chunk, size_t size) {
    static_assert(block::kHeaderSize == zstd_chunk::kHeaderSize);
    if (chunk == nullptr || size < block::kHeaderSize) return -1;
    const uint32_t magic = method == ChunkMethod::Zstd ? zstd_chunk::kMagic : block::kMagic;
    if (u32At(chunk) != magic) return -1;
    const auto length = static_cast<int32_t>(u32At(chunk + 4));
    return length < 0 ? -1 : length;
}

bool decodeChunk(ChunkMethod method, const uint8_t* chunk, size_t size, std::vector<uint8_t>& out) {
    if (method == ChunkMethod::Block) return DecompressBlock(chunk, size, out);
    out.clear();
#ifdef HALVORN_WITHOUT_ZSTD
    (void)chunk;
    (void)size;
    return false;
#else
    const int64_t length = announcedChunkLength(method, chunk, size);
    if (length < 0 || static_cast<uint64_t>(length) > (size - zstd_chunk::kHeaderSize) * kMaxZstdExpansion ||
        !decodeZstd(chunk, size, static_cast<size_t>(length), out)) {
        out.clear();
        return false;
    }
    return true;
#endif
}

bool zstdChunksSupported() {
#ifdef HALVORN_WITHOUT_ZSTD
    return false;
#else
    return true;
#endif
}

}  // namespace halvorn
