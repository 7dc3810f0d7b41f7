// Resources of another program file, mapped as an image without running it: what a built
// installer carries, for the tools that check it.
#pragma once

#include <cstdint>

namespace halvorn::platform {

struct BitmapShape {
    int32_t width = 0;
    int32_t height = 0;
};

// The size of bitmap resource `id` of the program file `path`, as the system loads it; false
// when the file cannot be mapped or holds no such bitmap.
bool bitmapResourceShape(const char* path, int32_t id, BitmapShape& shape);

}  // namespace halvorn::platform
