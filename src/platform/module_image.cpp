// The running program's mapped image.
#include "platform/module_image.h"

#include <windows.h>

namespace halvorn::platform {

ModuleImage ownModuleImage() {
    ModuleImage image;
    const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr));
    if (!base) return image;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The loader checked these headers before mapping; both layouts keep SizeOfImage after the
    // same fields, but the optional header's layout differs, so each is read as what it is.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    image.base = base;
    image.size = nt->OptionalHeader.SizeOfImage;
    return image;
}

}  // namespace halvorn::platform
