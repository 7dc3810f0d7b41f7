/*
 * Adds a buffer up as little-endian 32-bit words, then the leftover bytes, then the length, all
 * modulo 2^32. The stream form carries up to three bytes from one piece to the next, so word
 * boundaries stay those of the whole input.
 */
#include "core/checksum.h"

namespace halvorn {
namespace {

uint32_t word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The tail bytes count as signed, so bytes above 127 lower the sum.
uint32_t signedByte(uint8_t b) {
    // The byte 0xFF becomes 0xFFFFFFFF, so adding it takes 1 off the sum.
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b)));
}

}  // namespace

uint32_t BlockChecksum(const void* data, int32_t length) {
    uint32_t sum = 0x79E2BC9Du;
    if (!data || length <= 0) return sum;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int32_t i = 0;
    for (; i + 4 <= length; i += 4) sum += word(bytes + i);
    for (; i < length; ++i) sum += signedByte(bytes[i]);
    return sum + static_cast<uint32_t>(length);
}

void BlockChecksumStream::add(const void* data, size_t length) {
    if (!data || length == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    length_ += static_cast<uint32_t>(length);
    if (pendingCount_ > 0) {
        while (pendingCount_ < sizeof pending_ && length > 0) {
            pending_[pendingCount_++] = *p++;
            --length;
        }
        // The piece ran out before the word was full; its bytes are already counted in length_.
        if (pendingCount_ < sizeof pending_) return;
        sum_ += word(pending_);
        pendingCount_ = 0;
    }
    for (; length >= 4; length -= 4, p += 4) sum_ += word(p);
    for (size_t i = 0; i < length && i < sizeof pending_; ++i) pending_[i] = p[i];
    pendingCount_ = length;
}

uint32_t BlockChecksumStream::value() const {
    if (length_ == 0 && pendingCount_ == 0) return sum_;
    // Works on a copy, since a later add may still turn the pending bytes into a full word.
    uint32_t sum = sum_;
    for (size_t i = 0; i < pendingCount_; ++i) sum += signedByte(pending_[i]);
    return sum + length_;
}

}  // namespace halvorn
