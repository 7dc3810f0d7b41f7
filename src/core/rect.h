// A rectangle of screen or window pixels. Right and bottom are the last pixel inside (inclusive),
// as the drawing code of the background measures them.
#pragma once

#include <cstdint>

namespace halvorn {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;

    int32_t width() const { return right - left + 1; }
    int32_t height() const { return bottom - top + 1; }
    bool operator==(const Rect&) const = default;
};

// The rectangle of `width` x `height` pixels whose top-left pixel is (left, top).
inline Rect rectOfSize(int32_t left, int32_t top, int32_t width, int32_t height) {
    return Rect{left, top, left + width - 1, top + height - 1};
}

}  // namespace halvorn
