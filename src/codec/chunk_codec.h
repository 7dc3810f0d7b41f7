// The chunk methods of an archive and their one decoding entry: the format's own compressed
// blocks (codec/block_format.h) and zstd frames.
//
// A zstd chunk is an 8-byte header followed by one zstd frame:
//
//   offset 0  u32 LE  magic 0x5A7D0C1E
//   offset 4  i32 LE  decoded length (never negative)
//   offset 8  ...     the frame, decoding to exactly that many bytes
//
// The length is what the reader trusts: the frame is decoded into a buffer of exactly that size,
// and a frame that would produce more or fewer bytes is damage, like a damaged block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvorn {

enum class ChunkMethod { Block, Zstd };

namespace zstd_chunk {
inline constexpr uint32_t kMagic = 0x5A7D0C1Eu;
inline constexpr size_t kHeaderSize = 8;
}  // namespace zstd_chunk

// The decoded length a chunk's header announces, or -1 when the header is missing, short, of the
// other method or announces a negative length. Both methods start with a magic and the length.
int64_t announcedChunkLength(ChunkMethod method, const uint8_t* chunk, size_t size);

// Decodes one chunk into `out` (resized to the announced length; its capacity is reused). On
// failure (see announcedChunkLength, a damaged stream, a decoded length other than the
// announced one, or a method this build cannot decode) `out` is left empty.
bool decodeChunk(ChunkMethod method, const uint8_t* chunk, size_t size, std::vector<uint8_t>& out);

// Whether this build decodes zstd chunks (a stub may be built without the decoder).
bool zstdChunksSupported();

}  // namespace halvorn
