// The 32-bit additive checksum of the payload, the archive and the keys of hash tables.
#pragma once

#include <cstdint>

namespace halvorn {

// A null buffer or a length of 0 or less gives the start value 0x79E2BC9D.
uint32_t BlockChecksum(const void* data, int32_t length);

}  // namespace halvorn
