// Decoding of compressed blocks (the format is described in codec/block_format.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvorn {

// Decodes one block. On success `out` holds exactly the announced number of bytes; on failure
// (short or missing block, wrong magic, negative length, damaged or truncated stream, a match
// outside the output so far, a final length other than the announced one) it is left empty.
// Memory grows with what the stream really produces, not with the length it announces.
bool DecompressBlock(const uint8_t* block, size_t length, std::vector<uint8_t>& out);

// Decodes the block held in `buffer` and, on success only, replaces it with the decoded bytes;
// on failure the buffer keeps its compressed content.
bool DecompressInPlace(std::vector<uint8_t>& buffer);

}  // namespace halvorn
