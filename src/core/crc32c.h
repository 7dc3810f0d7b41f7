// CRC-32C (Castagnoli), the strong checksum of the payload: unlike the additive BlockChecksum it
// sees blocks that changed places and changes that cancel each other out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace halvorn {

// The CRC-32C of `length` bytes (reflected polynomial 0x82F63B78, initial and final value all
// ones). Passing the result of the bytes before as `previous` continues it: crc32c(b, crc32c(a))
// is the CRC of a followed by b. The processor's CRC instruction is used where it has one.
uint32_t crc32c(const void* data, size_t length, uint32_t previous = 0);

// The same without the processor's instruction, for tests that compare both.
uint32_t crc32cPortable(const void* data, size_t length, uint32_t previous = 0);

}  // namespace halvorn
