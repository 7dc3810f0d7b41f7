// The stream form of String: a 32-bit little-endian signed length, then that many bytes.
#include "core/string.h"

#include "core/stream.h"

namespace halvorn {

bool String::readFrom(ReadStream& stream) {
    clear();
    uint8_t prefix[4];
    if (!stream.read(prefix, 4)) return false;
    const auto n = static_cast<int32_t>(
        static_cast<uint32_t>(prefix[0]) | (static_cast<uint32_t>(prefix[1]) << 8) |
        (static_cast<uint32_t>(prefix[2]) << 16) | (static_cast<uint32_t>(prefix[3]) << 24));
    if (n < 0) return false;
    // Grow in pieces, so a damaged length on a short stream fails before it allocates much.
    constexpr int32_t kPiece = 1 << 20;
    int32_t done = 0;
    while (done < n) {
        const int32_t piece = n - done < kPiece ? n - done : kPiece;
        resize(done + piece);
        if (!stream.read(mutableData() + done, piece)) {
            clear();
            return false;
        }
        done += piece;
    }
    return true;
}

}  // namespace halvorn
