// The start-up state every phase reads, the usage message and the common exit.
#include "core/fatal.h"
#include "platform/process.h"
#include "startup/installer_main.h"
#include "platform/system_paths.h"

namespace halvorn {
namespace {

String fileNameOf(const String& path) {
    const int32_t slash = path.findLast('\\');
    return slash < 0 ? path : path.substr(slash + 1);
}

}  // namespace

StartupState& startupState() {
    static StartupState state;
    return state;
}

void ShowUsage(const char* message) {
    String modulePath;
    programPath(modulePath);
    fatalText(usageText(message, fileNameOf(modulePath).c_str()).c_str());
}

void ExitInstaller(int code) {
    StartupState& s = startupState();
    // The progress dialog and the background window join this routine with the wizard.
    s.progressWindow = nullptr;
    s.backgroundWindow = nullptr;
    platform::pumpPendingMessages();
    platform::uninitializeOle();
    platform::exitProcess(code);
}

}  // namespace halvorn
