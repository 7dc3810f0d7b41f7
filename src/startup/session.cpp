// The common exit of a run.
#include "startup/session.h"

#include "platform/process.h"

namespace halvorn {

void ExitInstaller(Session& session, int code) {
    // The progress dialog and the background window join this routine with the wizard.
    session.progressWindow = nullptr;
    session.backgroundWindow = nullptr;
    platform::pumpPendingMessages();
    platform::uninitializeOle();
    platform::exitProcess(code);
}

}  // namespace halvorn
