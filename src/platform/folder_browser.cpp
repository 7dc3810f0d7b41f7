// The shell's folder browser.
#include "platform/folder_browser.h"

#include <windows.h>

#include <shlobj.h>

#include "platform/window.h"

namespace halvorn::platform {
namespace {

// Shows the shell's folder tree as a modal dialog and turns the picked item into a file system
// path. The start folder reaches the callback through the info block's lParam and is selected once
// the dialog reports that it is ready. The caller's path is written only after a successful
// conversion.
constexpr uint32_t kContextHelpStyle = 0x2000;
constexpr uint32_t kContextHelpExtendedStyle = 0x400;
constexpr DWORD kSelectAgainDelayMs = 400;

struct BrowseContext {
    const char* start;
    bool selectAgainLater;
};

int CALLBACK browseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message != BFFM_INITIALIZED) return 0;
    const auto* context = reinterpret_cast<const BrowseContext*>(data);
    setStyleBits(dialog, 0, kContextHelpStyle);
    setExtendedStyleBits(dialog, 0, kContextHelpExtendedStyle);
    SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(context->start));
    if (context->selectAgainLater) {
        // The pause holds up the dialog's own thread; posting instead of sending lets
        // initialisation finish before the second selection.
        Sleep(kSelectAgainDelayMs);
        // The text outlives the posted message: the browser is modal in browseForFolder's frame.
        PostMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(context->start));
    }
    return 0;
}

}  // namespace

bool browseForFolder(const FolderBrowserRequest& request, String& path) {
    LPITEMIDLIST root = nullptr;
    // A negative number, or a folder the shell cannot locate, leaves the root null, which means
    // the desktop.
    if (request.rootFolder >= 0 &&
        FAILED(SHGetSpecialFolderLocation(static_cast<HWND>(request.owner), request.rootFolder, &root)))
        root = nullptr;
    const String start = path;
    BrowseContext context{start.c_str(), request.selectAgainLater};
    char display[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = static_cast<HWND>(request.owner);
    info.pidlRoot = root;
    info.pszDisplayName = display;
    info.lpszTitle = request.text;
    info.ulFlags = request.flags;
    info.lpfn = browseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&context);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    bool ok = false;
    if (chosen) {
        char folder[MAX_PATH] = {};
        // Fails for virtual items without a file system path; the result is then the same as on
        // cancel.
        ok = SHGetPathFromIDListA(chosen, folder) != FALSE;
        if (ok) path = folder;
        CoTaskMemFree(chosen);
    }
    if (root) CoTaskMemFree(root);
    return ok;
}

}  // namespace halvorn::platform
