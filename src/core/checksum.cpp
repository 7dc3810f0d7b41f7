#include "core/checksum.h"

namespace halvorn {

uint32_t BlockChecksum(const void* data, int32_t length) {
    uint32_t sum = 0x79E2BC9Du;
    if (!data || length <= 0) return sum;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int32_t i = 0;
    for (; i + 4 <= length; i += 4)
        sum += static_cast<uint32_t>(bytes[i]) | (static_cast<uint32_t>(bytes[i + 1]) << 8) |
               (static_cast<uint32_t>(bytes[i + 2]) << 16) | (static_cast<uint32_t>(bytes[i + 3]) << 24);
    // The tail bytes count as signed, so bytes above 127 lower the sum.
    for (; i < length; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
    return sum + static_cast<uint32_t>(length);
}

}  // namespace halvorn
