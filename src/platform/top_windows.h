// The top-level windows of the session, and asking one of them to close.
#pragma once

#include <vector>

#include "core/string.h"

namespace halvorn::platform {

struct TopWindow {
    void* handle = nullptr;
    String className;  // read with a buffer of 255 characters
    String title;
};

// Every top-level window, in the system's order.
std::vector<TopWindow> topLevelWindows();

// Restores the window when it is minimised, shows it, makes it the foreground and active window
// with the focus, then posts it a close request. Nothing waits for the window to go.
void bringToFrontAndClose(void* handle);

}  // namespace halvorn::platform
