// The system's message box, the mouse cursor and the small icon.
#pragma once

#include <cstdint>

namespace halvorn::platform {

// Shows a message box with the system's style word; returns the chosen button's number.
int showMessageBox(const char* text, const char* caption, uint32_t style);
void setArrowCursor();
// Icon resource `id` of the program at the system's small-icon size; nullptr when missing.
void* loadSmallIcon(int id);

}  // namespace halvorn::platform
