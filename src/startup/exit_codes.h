// How a run ended and the exit code that says so. By default an installation ends with 1 whatever
// happened and an uninstallation with 0 (scripts rely on that); the switch /e asks for the codes
// deployment tools read: 0 success, 3010 restart needed, 1602 cancelled, 1603 failed.
#pragma once

#include "core/string.h"

namespace halvorn {

enum class RunOutcome {
    Succeeded,      // everything was done
    RestartNeeded,  // everything was done; a restart finishes it
    Cancelled,      // the user (or an automation without answers) stopped the run
    Failed,         // refused, damaged installer, or errors in the run's error log
};

enum class RunKind { Install, Uninstall };

// The codes a run ends with: the program's own (1 for every installation), or the detailed ones.
enum class ExitCodes { Classic, Detailed };

constexpr int kExitSuccess = 0;
constexpr int kExitRestartNeeded = 3010;
constexpr int kExitCancelled = 1602;
constexpr int kExitFailed = 1603;

int exitCodeFor(ExitCodes codes, RunKind kind, RunOutcome outcome);
// The code of the fatal-error path (a damaged installer, a bad command line, ...): 1 for
// installations and uninstallations alike, 1603 with /e.
int fatalExitCode(ExitCodes codes);

// The outcome of a run that got to its end: failed with errors in its log, else a restart when one
// is needed, else success.
RunOutcome finishedOutcome(bool errorsLogged, bool restartNeeded);

// "success", "restart", "cancelled", "failed": the outcome in the automation's [result] record.
const char* outcomeName(RunOutcome outcome);

// The first line of a text that is not blank, without its line break ("" when there is none).
String firstTextLine(const String& text);

}  // namespace halvorn
