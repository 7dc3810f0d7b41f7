// The top-level windows of the session, and asking one of them to close.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "core/string.h"

namespace halvorn::platform {

struct TopWindow {
    void* handle = nullptr;
    String className;  // read with a buffer of 255 characters
    String title;
};

// Every top-level window, in the system's order.
std::vector<TopWindow> topLevelWindows();

// What a window shows of itself, for tests and tools that look at the program's windows from
// outside: its rectangle (inclusive), whether it is maximised and visible, its owner, whether it
// carries a small icon, and its child controls.
struct WindowFacts {
    void* handle = nullptr;
    String className;
    String title;
    Rect rect;
    bool maximized = false;
    bool visible = false;
    void* owner = nullptr;
    bool hasSmallIcon = false;
};
struct ChildControl {
    int32_t id = 0;
    String className;
    String text;
    bool enabled = true;
    bool visible = true;
};
// The first top-level window with this exact title, or with this class when `title` is null.
void* findTopLevelWindow(const char* className, const char* title);
WindowFacts windowFacts(void* window);
std::vector<ChildControl> childControls(void* window);
// Clicks button `id` of a dialog (or message box) the way a user would; false without one.
bool pressDialogButton(void* dialog, int32_t id);

// Restores the window when it is minimised, shows it, makes it the foreground and active window
// with the focus, then posts it a close request. Nothing waits for the window to go.
void bringToFrontAndClose(void* handle);

}  // namespace halvorn::platform
