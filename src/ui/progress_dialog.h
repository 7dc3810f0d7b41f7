// The modeless progress dialog of the installer and the uninstaller: a caption, a line of text, the
// bar that setProgress moves, the status line that setStatus writes, and Cancel.
#pragma once

namespace halvorn {

struct Session;

enum class ProgressFor { Installing, Uninstalling };

// Creates "ProgressDlg" owned by the background window and makes it the session's progress window,
// placed by DialogPosition. Cancel asks confirmCancel; it is disabled when uninstalling or with
// option bit 21. While it is open the system's shutdown or log-off query is refused. Under
// automation no window is made: a [progress] record notes its caption, text and Cancel button.
void createProgressDialog(Session& session, ProgressFor what);
// Destroys it; nothing when there is none.
void destroyProgressDialog(Session& session);

}  // namespace halvorn
