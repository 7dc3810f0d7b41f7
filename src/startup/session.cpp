// The common exit of a run.
#include "startup/session.h"

#include "platform/process.h"

namespace halvorn {

void ExitInstaller(Session& session, RunOutcome outcome) {
    const int code = exitCodeFor(session.options.exitCodes, session.kind(), outcome);
    if (session.beforeExit) session.beforeExit(session, outcome, code);
    // The progress dialog and the background window join this routine with the wizard.
    session.progressWindow = nullptr;
    session.backgroundWindow = nullptr;
    platform::pumpPendingMessages();
    platform::uninitializeOle();
    platform::exitProcess(code);
}

}  // namespace halvorn
