// The common exit of a run.
#include "startup/session.h"

#include "core/notification_rules.h"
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
    // A request that hangs (a server that never answers) may keep the installer no longer than the
    // request itself is allowed; the process's end then stops the thread.
    if (session.notification) {
        session.notification->waitForEnd(kNotificationTimeLimitMs);
        session.notification.reset();
    }
    platform::uninitializeOle();
    platform::exitProcess(code);
}

}  // namespace halvorn
