// Centring, the busy cursor, the folder browser and the wizard's picture frame.
#include "ui/window_operations.h"

#include "core/path.h"
#include "platform/canvas.h"
#include "platform/folder_browser.h"
#include "platform/picture_frame.h"
#include "platform/window.h"
#include "startup/session.h"
#include "system/system_folders.h"
#include "system/system_info.h"
#include "ui/background_window.h"

namespace halvorn {
namespace {

constexpr int32_t kPictureControl = 1021;
constexpr int32_t kWizardPictureResource = 2;
// The picture borders of the settings, and the window styles that draw them.
constexpr uint8_t kSunkenBorder = 1;
constexpr uint8_t kLineBorder = 2;
constexpr uint32_t kClientEdgeStyle = 0x200;  // extended style
constexpr uint32_t kThinBorderStyle = 0x800000;

// The context is the Session that setupPictureControl put into the painter. The picture is read
// from the session at paint time and stretched over the whole client area, so the session must
// outlive the control.
void paintPicture(void* context, platform::Canvas& canvas) {
    Session& session = *static_cast<Session*>(context);
    canvas.useHalftoneStretching();
    drawBitmap(canvas, session.ui.wizardPicture, canvas.client());
}

// The folder a relative browse starts from and answers against.
String rootPath(uint32_t options) {
    // Uses the same low 16 bits as browseRootFolder, so the path matches the root of the tree. The
    // computer has no path of its own: its empty string makes browseForFolder treat the path as an
    // absolute one.
    switch (options & 0xFFFF) {
        case BrowseFromUserPrograms:
            return specialFolder(SpecialFolder::Programs);
        case BrowseFromCommonPrograms:
            return specialFolder(SpecialFolder::CommonPrograms);
        case BrowseFromComputer:
            return String();
        default:
            return specialFolder(SpecialFolder::Desktop);
    }
}

}  // namespace

void centerOnScreen(void* window) {
    platform::moveWindow(window, centredOnScreen(platform::placementRect(window), platform::screenWidth(),
                                                 platform::screenHeight()));
}

void beginBusyCursor(Session& session) {
    ++session.ui.busyCursorDepth;
    platform::showCursor(platform::waitCursor());
}

void endBusyCursor(Session& session) {
    // An end without a matching begin is ignored, so the depth cannot drop below zero.
    if (session.ui.busyCursorDepth == 0) return;
    // The program never gives another cursor as its normal one: the arrow comes back.
    if (--session.ui.busyCursorDepth == 0) platform::showCursor(platform::arrowCursor());
}

bool browseForFolder(void* owner, String& path, const String& text, uint32_t options) {
    platform::FolderBrowserRequest request;
    request.owner = owner;
    request.text = text.c_str();
    request.rootFolder = browseRootFolder(options);
    request.flags = browseFlags(options);
    // The tree of Windows 7 loses the first selection.
    request.selectAgainLater = osFamily() == OsWindows7;
    const bool relative = (options & BrowseRelativeToRoot) != 0;
    const String root = relative ? rootPath(options) : String();
    String chosen = relative && !root.empty() ? join(root, path) : path;
    // The browser works on a copy, so a cancel leaves the caller's path as it was.
    if (!platform::browseForFolder(request, chosen)) return false;
    // Turns the choice back into a path below the root. With root "C:\Menu", the choice
    // "C:\Menu\Tools" loses 7 + 1 characters and becomes "Tools", and the root itself becomes an
    // empty path. The backslash test keeps "C:\Menu2\Tools" from passing as a folder below
    // "C:\Menu".
    if (relative && !root.empty()) {
        // A folder outside the root comes back whole.
        if (chosen.startsWithNoCase(root.c_str()) && chosen.length() > root.length() &&
            chosen[root.length()] == '\\')
            chosen.removeFirst(root.length() + 1);
        else if (chosen.compareNoCase(root.c_str()) == 0)
            chosen.clear();
    }
    path = chosen;
    return true;
}

void setupPictureControl(Session& session, void* dialog) {
    void* control = platform::dialogItem(dialog, kPictureControl);
    // A template without the picture control is left alone, so callers need not know which pages
    // have one.
    if (!control) return;
    // Loaded on first use and kept in the session for the later pages. If the resource cannot be
    // loaded the picture stays empty, and the next page tries again.
    if (session.ui.wizardPicture.empty()) {
        String bytes;
        if (platform::loadBitmapResource(kWizardPictureResource, bytes))
            session.ui.wizardPicture.loadMemory(bytes);
    }
    const uint8_t border = session.background.pictureBorder;
    if (border == kSunkenBorder) platform::setExtendedStyleBits(control, kClientEdgeStyle, kClientEdgeStyle);
    if (border == kLineBorder) platform::setStyleBits(control, kThinBorderStyle, kThinBorderStyle);
    // Windows keeps a window's frame measurements, so a changed border style shows only after the
    // frame is recalculated.
    if (border != 0) platform::refreshFrame(control);
    platform::paintControlWith(control, platform::WindowPainter{nullptr, &paintPicture, &session});
}

}  // namespace halvorn
