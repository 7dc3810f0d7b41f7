// The wizard's pages as the install driver asks them: each one a dialog of the program's templates
// with its texts from the language table. Under automation the same page is recorded as a [dialog]
// record (its caption, text, value and the labels of its controls) and takes the next answer:
// "cancel" goes back, "ok" or "next" forward, any other text becomes the page's value going forward.
#pragma once

#include "core/string.h"

namespace halvorn {

struct Session;

// The licence and readme pages come with the picture beside the text, or wide without it.
enum class TextLayout { WithPicture, Wide };

// Each returns true when the user went forward; the install driver ends the run otherwise.
// The list of the script's languages; the choice becomes the current language.
bool showLanguageDialog(Session& session);
bool showGreetingDialog(Session& session, const String& text);
bool showLicenseDialog(Session& session, const String& text, TextLayout layout);
bool showReadmeDialog(Session& session, const String& text, TextLayout layout);
// Edits the installation directory.
bool showDirectoryDialog(Session& session);
// Edits ProductStartMenu.
bool showStartMenuDialog(Session& session);
// Goes forward only with the exact InstallPassword.
bool showPasswordDialog(Session& session);

}  // namespace halvorn
