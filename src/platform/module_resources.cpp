// Loading a program file as an image resource and asking the system for its bitmaps.
#include "platform/module_resources.h"

#include <windows.h>

#include "platform/unique_handle.h"

namespace halvorn::platform {

bool bitmapResourceShape(const char* path, int32_t id, BitmapShape& shape) {
    // Mapped by sections like the loader maps a program, so a section table the loader would
    // refuse fails here too; nothing of it runs.
    const UniqueModule module(
        LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return false;
    const UniqueGdiObject bitmap(LoadImageA(static_cast<HMODULE>(module.get()), MAKEINTRESOURCEA(id),
                                            IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP facts{};
    if (!bitmap || !GetObjectA(bitmap.get(), sizeof facts, &facts)) return false;
    shape.width = facts.bmWidth;
    shape.height = facts.bmHeight;
    return true;
}

}  // namespace halvorn::platform
