// Dialogs from the program's templates: a handler object receives the dialog's events, and small
// operations set and read the dialog's controls.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "core/string.h"
#include "platform/unique_handle.h"

namespace halvorn::platform {

// Notification codes of the controls the dialogs use.
enum ControlNotification : int32_t {
    ListSelectionChanged = 1,  // LBN_SELCHANGE
    ListDoubleClicked = 2,     // LBN_DBLCLK
    EditChanged = 0x300,       // EN_CHANGE
};

// The result a modal dialog ends with when the system's close command or Escape closes it.
constexpr int32_t kDialogClosed = 2;  // IDCANCEL

class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    // The controls exist; the dialog is not shown yet. True when the handler set the focus itself;
    // otherwise the first control that takes the tab key gets it.
    virtual bool onInit(void* dialog) = 0;
    // A button click or a control's notification.
    virtual void onCommand(void* dialog, int32_t id, int32_t notification) = 0;
    // True to refuse the system's query before shutting down or logging off.
    virtual bool refusesEndSession() const { return false; }
};

// Shows the dialog template `name` of the program modally over `owner`; the value given to
// endDialog, kDialogClosed for the close command, or -1 when the template cannot be shown.
int32_t runModalDialog(const char* name, void* owner, DialogHandler& handler);
// Creates the dialog template `name` modeless over `owner`; the handler must outlive the window.
UniqueWindow createModelessDialog(const char* name, void* owner, DialogHandler& handler);
void endDialog(void* dialog, int32_t result);

void setItemText(void* dialog, int32_t id, const String& text);
String itemText(void* dialog, int32_t id);
void enableItem(void* dialog, int32_t id, bool enabled);
void showItem(void* dialog, int32_t id, bool shown);
// Moves a control to `area`, given in the dialog's units (right and bottom inclusive).
void placeItem(void* dialog, int32_t id, const Rect& area);
void setEditLimit(void* dialog, int32_t id, int32_t characters);
void setChecked(void* dialog, int32_t id, bool checked);
bool isChecked(void* dialog, int32_t id);
// Gives the control the focus the way the tab key does (an edit's text gets selected).
void focusItem(void* dialog, int32_t id);
// Puts an edit control's caret at its start with nothing selected.
void clearEditSelection(void* dialog, int32_t id);

// List boxes.
void addListEntry(void* dialog, int32_t id, const String& text);
int32_t listSelection(void* dialog, int32_t id);  // -1 for none
void selectListEntry(void* dialog, int32_t id, int32_t index);
int32_t listCount(void* dialog, int32_t id);

// Progress bars: the range 0 to 100, and the position posted to the bar.
void postProgress(void* dialog, int32_t id, int32_t percent);
void initProgressRange(void* dialog, int32_t id);

// The window's small icon, and the close command of its system menu enabled.
void setSmallIcon(void* window, void* icon);
void enableCloseCommand(void* window);
// The user's language as the system names it in that language ("Deutsch (Deutschland)"); empty
// when the system cannot say.
String userNativeLanguageName();

// Registers the common controls the templates use (the progress bar); repeating it is harmless.
void initCommonControls();

}  // namespace halvorn::platform
