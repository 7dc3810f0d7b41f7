// The system's message box with its owner, small icon and button labels, the mouse cursor and the
// small icon.
#pragma once

#include <cstdint>

namespace halvorn::platform {

// How a box looks beyond its text and style. A null or empty label keeps the system's own.
struct MessageBoxLook {
    void* owner = nullptr;
    void* smallIcon = nullptr;
    const char* yes = nullptr;
    const char* no = nullptr;
    const char* cancel = nullptr;
};

// Shows a message box with the system's style word; returns the chosen button's number. A hook
// of this thread, installed for this box alone and removed at its first use, gives the box its
// icon and labels as it is activated.
int showMessageBox(const char* text, const char* caption, uint32_t style, const MessageBoxLook& look = {});
void setArrowCursor();
// Icon resource `id` of the program at the system's small-icon size; nullptr when missing.
void* loadSmallIcon(int id);

}  // namespace halvorn::platform
