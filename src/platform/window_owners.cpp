// Releasing owned windows and graphics objects, apart from the kernel handles: a program that uses
// no window then does not import the window and graphics DLLs (nor what they load beside it).
#include "platform/unique_handle.h"

#include <windows.h>

namespace halvorn::platform {

void WindowTraits::close(void* window) {
    DestroyWindow(static_cast<HWND>(window));
}

void GdiObjectTraits::close(void* object) {
    DeleteObject(static_cast<HGDIOBJ>(object));
}

}  // namespace halvorn::platform
