// Decisions of the small window operations the dialogs share: where a centred window goes, and
// what the folder browser is asked for.
#pragma once

#include <cstdint>

#include "core/rect.h"

namespace halvorn {

// A window of `window`'s size, limited to the screen's, centred on a screen of `screenWidth` x
// `screenHeight` and never above or left of its corner.
Rect centredOnScreen(const Rect& window, int32_t screenWidth, int32_t screenHeight);

// The folder browser's options word: the low 16 bits choose the root, the bits above add to or
// take from the browse flags.
enum FolderBrowserOption : uint32_t {
    BrowseFromComputer = 1,
    BrowseFromUserPrograms = 2,
    BrowseFromCommonPrograms = 3,
    BrowseWithoutShares = 0x20000,
    BrowseWithEditBox = 0x40000,
    BrowseRelativeToRoot = 0x80000,
};

// The shell folder (CSIDL) of the root, -1 for the desktop.
int32_t browseRootFolder(uint32_t options);
// The system's browse flags: file-system folders only with the new dialog style, shared network
// resources unless left out, the edit box when asked.
uint32_t browseFlags(uint32_t options);

}  // namespace halvorn
