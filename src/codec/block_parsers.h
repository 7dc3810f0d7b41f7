// The two ways of cutting the input into tokens; both write through a TokenWriter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/block_writer.h"

namespace halvorn::block {

// Lazy matching over hash chains.
void parseLazy(const uint8_t* data, size_t size, TokenWriter& writer);

// Shortest-path parsing over a binary-tree match finder, priced with the exact bit costs.
void parseOptimal(const uint8_t* data, size_t size, TokenWriter& writer);

// How many bytes from `pos` on equal data[pos], at most `limit`.
size_t runLength(const uint8_t* data, size_t pos, size_t limit);

}  // namespace halvorn::block
