// The program's own image as the loader mapped it, where the payload section is read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace halvorn::platform {

struct ModuleImage {
    const uint8_t* base = nullptr;
    size_t size = 0;  // SizeOfImage of the mapped headers
};

// The running program's image; an empty result when the system gives no module.
ModuleImage ownModuleImage();

}  // namespace halvorn::platform
