// The installer's message boxes (error, question, OK/Cancel, plain) and the progress display with
// its step clock. Texts come from the caller, captions from the language table.
#pragma once

#include <cstdint>

#include "core/fatal.h"
#include "core/string.h"
#include "format/language_strings.h"

namespace halvorn {

struct Session;

// OK box with the error icon, captioned with language string 21 ("Error" when that is empty).
// Shows nothing for an empty text, nor in automatic mode unless option bit 35 is set.
void errorBox(Session& session, const String& text);
void errorBoxFormat(Session& session, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
// Yes/No with the question icon; true for Yes. Shown in automatic mode too.
bool askYesNo(Session& session, const String& text, const String& caption);
// OK/Cancel with the question icon; true for OK. Shown in automatic mode too.
bool askOkCancel(Session& session, const String& text, const String& caption);
// Language string 28 captioned with 20; Yes ends the installer with exit code 1.
void confirmCancel(Session& session);
// A box with the caller's style (ui::MessageBoxStyle); an empty caption is the installer's own.
int plainMessage(Session& session, const String& text, const String& caption, uint32_t style);

// Progress and status: shown in the progress dialog while it exists (ui/progress_dialog.h); the
// step clock runs and the program's windows stay responsive either way.
void setProgress(Session& session, int percent);
// Restarts the step clock, then shows language string `id`.
void setStatus(Session& session, StringId id);
// Shows a text without touching the step clock.
void setStatusText(Session& session, const String& text);
void restartStepClock(Session& session);
// Unless in automatic mode: processes window messages in slices of 50 ms until `minimumMs` have
// passed since the step clock was last restarted.
void waitForStep(Session& session, uint32_t minimumMs);

}  // namespace halvorn
