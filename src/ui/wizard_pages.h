// The wizard's pages as the install driver asks them. The dialog windows come with the wizard;
// until then each page is a recorded dialog under automation (its answer "cancel", "ok"/"next",
// or any other text, which becomes the page's value) and otherwise a plain OK/Cancel box showing
// the page's text, so an interactive run can still go forward or stop.
#pragma once

#include "core/string.h"

namespace halvorn {

struct Session;

// True to go forward. `value` is the page's edit text (directory, start-menu folder, password,
// chosen language), changed when an answer supplies one.
bool showWizardPage(Session& session, const char* name, const String& caption, const String& text,
                    String& value);

}  // namespace halvorn
