#include "core/stream.h"

#include <cstring>

namespace halvorn {

bool WriteStream::writeText(const char* text) {
    if (!text) return true;
    size_t n = std::strlen(text);
    // A text longer than one write can carry goes out in pieces.
    while (n > 0) {
        const int32_t piece = n > 0x40000000u ? 0x40000000 : static_cast<int32_t>(n);
        if (!write(text, piece)) return false;
        text += piece;
        n -= static_cast<size_t>(piece);
    }
    return true;
}

}  // namespace halvorn
