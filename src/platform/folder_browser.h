// The shell's folder browser.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn::platform {

struct FolderBrowserRequest {
    void* owner = nullptr;
    const char* text = "";    // shown above the tree
    int32_t rootFolder = -1;  // a shell folder number; -1 for the desktop
    uint32_t flags = 0;       // the shell's browse flags
    // Selects the start folder once more 400 ms after the dialog is ready (systems whose tree
    // loses the first selection).
    bool selectAgainLater = false;
};

// Shows the browser with its context-help button removed, starting at `path`; true with the
// chosen folder in `path`, false (and `path` unchanged) on cancel.
bool browseForFolder(const FolderBrowserRequest& request, String& path);

}  // namespace halvorn::platform
