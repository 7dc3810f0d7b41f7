// The small window operations' decisions.
#include "ui/window_rules.h"

#include <algorithm>

namespace halvorn {
namespace {

// The shell's folder numbers and browse flags.
constexpr int32_t kDrivesFolder = 17;
constexpr int32_t kProgramsFolder = 2;
constexpr int32_t kCommonProgramsFolder = 23;
constexpr uint32_t kFileSystemFoldersNewStyle = 0x41;
constexpr uint32_t kShareable = 0x8000;
constexpr uint32_t kEditBox = 0x10;

}  // namespace

// An 500 x 400 window on an 800 x 600 screen goes to (150, 100). One that is 1000 wide is cut to
// 800 and starts at 0.
Rect centredOnScreen(const Rect& window, int32_t screenWidth, int32_t screenHeight) {
    const int32_t width = std::min(window.width(), screenWidth);
    const int32_t height = std::min(window.height(), screenHeight);
    return rectOfSize(std::max(0, (screenWidth - width) / 2), std::max(0, (screenHeight - height) / 2), width,
                      height);
}

// Masking drops the flag bits: 0x80002, the user's programs relative to the root, still gives 2. A
// choice that is not listed, 0 included, gives the desktop.
int32_t browseRootFolder(uint32_t options) {
    switch (options & 0xFFFF) {
        case BrowseFromComputer:
            return kDrivesFolder;
        case BrowseFromUserPrograms:
            return kProgramsFolder;
        case BrowseFromCommonPrograms:
            return kCommonProgramsFolder;
        default:
            return -1;
    }
}

// The shares bit works in reverse, set unless the option forbids it: options 0 give 0x8041,
// 0x20000 gives 0x41 and 0x40000 gives 0x8051.
uint32_t browseFlags(uint32_t options) {
    uint32_t flags = kFileSystemFoldersNewStyle;
    if ((options & BrowseWithoutShares) == 0) flags |= kShareable;
    if ((options & BrowseWithEditBox) != 0) flags |= kEditBox;
    return flags;
}

}  // namespace halvorn
