// The common exit of a run.
#include "startup/session.h"

#include "platform/process.h"
#include "platform/window.h"

namespace halvorn {

void ExitInstaller(Session& session, RunOutcome outcome) {
    const int code = exitCodeFor(session.options.exitCodes, session.kind(), outcome);
    if (session.beforeExit) session.beforeExit(session, outcome, code);
    session.progressWindow.reset();
    if (session.backgroundWindow) {
        platform::minimizeWindow(session.backgroundWindow.get());
        session.backgroundWindow.reset();
    }
    platform::pumpPendingMessages();
    platform::uninitializeOle();
    platform::exitProcess(code);
}

}  // namespace halvorn
