// The shell's special-folder service and change notifications, both looked up at run time in
// shell32.dll.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn::platform {

// The shell's path for a folder number (without creating the folder); false when the shell has
// none or the function is missing.
bool shellFolderPath(int folderNumber, String& out);

// Sends a shell change notification; `path` is null or an item given as a path. False when the
// function is missing.
bool shellChangeNotify(uint32_t event, const char* path);

}  // namespace halvorn::platform
