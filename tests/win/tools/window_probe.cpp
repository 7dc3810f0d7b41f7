// Prints what a top-level window of the session shows, for end-to-end tests that look at the
// stub's real windows: its class, title, rectangle, state, owner, child controls (each with a line
// "child_state=ID<tab>enabled<tab>visible") and the screen's work area. Handles are printed in hex,
// so an owner can be matched to a window.
//
//   window_probe.exe --title "Caption" [--press ID]   |   window_probe.exe --class "VOV Window Class"
//
// --press clicks the dialog's button ID after printing. Exit code 1 when no such window (or
// button) exists.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/top_windows.h"
#include "platform/window.h"

namespace {

unsigned long long handleNumber(void* handle) {
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace

int main(int argc, char** argv) {
    using namespace halvorn::platform;
    const bool press = argc == 5 && std::strcmp(argv[3], "--press") == 0;
    if ((argc != 3 && !press) ||
        (std::strcmp(argv[1], "--title") != 0 && std::strcmp(argv[1], "--class") != 0)) {
        std::fputs("usage: window_probe --title CAPTION [--press ID] | --class CLASS\n", stderr);
        return 2;
    }
    const bool byTitle = std::strcmp(argv[1], "--title") == 0;
    void* window = findTopLevelWindow(byTitle ? nullptr : argv[2], byTitle ? argv[2] : nullptr);
    if (!window) return 1;
    const WindowFacts f = windowFacts(window);
    std::printf(
        "handle=%llx\nclass=%s\ntitle=%s\nrect=%d,%d,%d,%d\nmaximized=%d\nvisible=%d\nowner=%llx\n"
        "smallicon=%d\n",
        handleNumber(f.handle), f.className.c_str(), f.title.c_str(), f.rect.left, f.rect.top, f.rect.right,
        f.rect.bottom, f.maximized ? 1 : 0, f.visible ? 1 : 0, handleNumber(f.owner), f.hasSmallIcon ? 1 : 0);
    halvorn::Rect area;
    if (workArea(area)) std::printf("workarea=%d,%d,%d,%d\n", area.left, area.top, area.right, area.bottom);
    for (const ChildControl& c : childControls(window))
        std::printf("child=%d\t%s\t%s\nchild_state=%d\t%d\t%d\n", c.id, c.className.c_str(), c.text.c_str(),
                    c.id, c.enabled ? 1 : 0, c.visible ? 1 : 0);
    if (press && !pressDialogButton(window, std::atoi(argv[4]))) return 1;
    return 0;
}
