// The installer's entry: the process set-up, the switches, the choice of mode and the session the
// chosen driver runs with.
#include "stub/installer_main.h"

#include "core/fatal.h"
#include "core/memory.h"
#include "install/install_driver.h"
#include "install/install_log.h"
#include "operations/notification.h"
#include "operations/pending_operations.h"
#include "platform/crash_handler.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "startup/session.h"
#include "system/error_display.h"
#include "ui/automation.h"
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
    const bool removed = uninstallProduct(session, session.options.uninstallName, outcome);
    if (removed) {
        notifyUrl(session, outcome.notifyUrl, session.variables.displayVersion);
        removeSelf(outcome.installFolder, outcome.uninstallSubdir);
    }
    if (!removed) ExitInstaller(session, RunOutcome::Failed);
    ExitInstaller(session, session.has(ProductFlag::RestartAfterUninstall) ? RunOutcome::RestartNeeded
                                                                           : RunOutcome::Succeeded);
}

// The automation's last record: how the run ended.
void recordRunResult(const Session& session, RunOutcome outcome, int exitCode) {
    ui::Automation::instance().recordResult(outcome, exitCode,
                                            outcome == RunOutcome::Failed ? session.failureText : String());
}

void recordFatalResult(const char* text, int exitCode) {
    ui::Automation::instance().recordResult(RunOutcome::Failed, exitCode, firstTextLine(String(text)));
}

void endRunFromAutomation(void* session, RunOutcome outcome) {
    ExitInstaller(*static_cast<Session*>(session), outcome);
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
    setFatalExit(1, &recordFatalResult);

    CommandLineResult parsed = parseCommandLine(String(commandLineTail ? commandLineTail : ""));
    if (!parsed.ok) showUsage(parsed.usageMessage.c_str());
    session.options = parsed.options;
    // From here on every way out knows its outcome and the exit code /e asks for.
    setFatalExit(fatalExitCode(session.options.exitCodes), &recordFatalResult);
    session.beforeExit = &recordRunResult;
    ui::Automation::instance().setEndRun(&endRunFromAutomation, &session);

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
