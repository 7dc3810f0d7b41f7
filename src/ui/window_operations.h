// The small window operations the dialogs share: centring, the busy cursor, the folder browser
// and the wizard's picture frame.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "ui/window_rules.h"

namespace halvorn {

struct Session;

// Centres the window on the screen, limited to the screen's size.
void centerOnScreen(void* window);

// The wait cursor while something slow runs. The calls nest: the arrow comes back when the
// outermost one ends.
void beginBusyCursor(Session& session);
void endBusyCursor(Session& session);
class BusyCursor {
public:
    explicit BusyCursor(Session& session) : session_(session) { beginBusyCursor(session_); }
    ~BusyCursor() { endBusyCursor(session_); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    Session& session_;
};

// The system's folder browser over `owner` with `text` above the tree; `options` as in
// FolderBrowserOption. It starts at `path` (taken relative to the root with BrowseRelativeToRoot)
// and, when the user chooses a folder, replaces `path` with it; false on cancel.
bool browseForFolder(void* owner, String& path, const String& text, uint32_t options);

// The wizard's picture: control 1021 of `dialog` gets the picture border of the settings (0 none, 1
// sunken edge, 2 thin line) and shows bitmap resource 2 of the program stretched over it.
void setupPictureControl(Session& session, void* dialog);

}  // namespace halvorn
