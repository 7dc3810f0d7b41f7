// The installer's entry: the process set-up, the switches, the choice of mode and the session the
// chosen driver runs with.
#include "stub/installer_main.h"

#include "core/fatal.h"
#include "core/memory.h"
#include "install/install_driver.h"
#include "install/install_log.h"
#include "operations/pending_operations.h"
#include "platform/crash_handler.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "startup/session.h"
#include "system/error_display.h"
#include "ui/message_box.h"
#include "uninstall/uninstall_driver.h"

namespace halvorn {
namespace {

String fileNameOf(const String& path) {
    const int32_t slash = path.findLast('\\');
    return slash < 0 ? path : path.substr(slash + 1);
}

// Ends the run through the fatal path with the usage text.
[[noreturn]] void showUsage(const char* message) {
    String modulePath;
    platform::programPath(modulePath);
    fatalText(usageText(message, fileNameOf(modulePath).c_str()).c_str());
}

[[noreturn]] void runUninstaller(Session& session) {
    UninstallOutcome outcome;
    if (uninstallProduct(session, session.options.uninstallName, outcome))
        removeSelf(outcome.installFolder, outcome.uninstallSubdir);
    ExitInstaller(session, 0);
}

// Opens the installer's own file for the payload reader: the path the command line names, then the
// module's own path.
void openOwnFile(File& file) {
    String path = ownFileFromCommandLine(platform::fullCommandLine());
    String modulePath;
    const bool haveModulePath = platform::programPath(modulePath);
    if (path.empty()) path = modulePath;
    FileErrorCode result = file.open(path.c_str(), File::OpenExisting | File::NoWrite | File::ShareRead,
                                     File::kNormalAttributes);
    if (result != FileErrorCode::Success && haveModulePath) {
        path = modulePath;
        result = file.open(path.c_str(), File::OpenExisting | File::NoWrite | File::ShareRead,
                           File::kNormalAttributes);
    }
    if (result != FileErrorCode::Success)
        fatal("Error code 1: The installer could not open itself.\r\nFilename: %s\r\nError #%d: %s",
              path.c_str(), static_cast<int>(result), fileErrorText(result));
}

}  // namespace

void InstallerMain(void* instance, const char* commandLineTail) {
    // The run's one state; this function never returns, so it lives until the process ends.
    Session session;
    setEngineProductName(session.caption);
    setFatalDisplay(&ui::showFatalMessage);
    setErrorDisplay(&ui::showLibraryError);
    installOutOfMemoryHandler();
    platform::installSystemClock();
    platform::initializeOle();
    platform::setPrivilege("SeTakeOwnershipPrivilege", platform::PrivilegeState::Enabled);
    session.instance = instance;
    session.smallIcon = platform::loadSmallIcon(1);

    CommandLineResult parsed = parseCommandLine(String(commandLineTail ? commandLineTail : ""));
    if (!parsed.ok) showUsage(parsed.usageMessage.c_str());
    session.options = parsed.options;

    if (session.options.uninstallMode) {
        if (session.options.uninstallName.empty()) showUsage("Product name required");
        runUninstaller(session);
    }

    platform::installCrashHandler(&onInstallerCrash);
    // The file stays open for the whole run: it serves the uninstaller image and the archive.
    openOwnFile(session.ownFile);
    runInstallation(session);
}

}  // namespace halvorn
