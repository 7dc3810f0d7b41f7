// The 32-bit additive checksum of the payload, the archive and the keys of hash tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace halvorn {

// A null buffer or a length of 0 or less gives the start value 0x79E2BC9D.
uint32_t BlockChecksum(const void* data, int32_t length);

// BlockChecksum of bytes that arrive in pieces of any size: the same value as one call over all of
// them, for an archive read piece by piece.
class BlockChecksumStream {
public:
    void add(const void* data, size_t length);
    uint32_t value() const;

private:
    uint32_t sum_ = 0x79E2BC9Du;
    uint8_t pending_[4] = {};  // the bytes of a word not complete yet
    size_t pendingCount_ = 0;
    uint32_t length_ = 0;  // counted modulo 2^32, as the checksum adds it
};

}  // namespace halvorn
