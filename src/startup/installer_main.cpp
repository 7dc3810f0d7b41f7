// The installer's entry and exit.
#include "startup/installer_main.h"

#include "core/fatal.h"
#include "core/memory.h"
#include "platform/crash_handler.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "install/install_driver.h"
#include "install/install_log.h"
#include "startup/payload.h"
#include "uninstall/pending_operations.h"
#include "uninstall/uninstall_driver.h"
#include "startup/script_reader.h"
#include "system/file.h"
#include "ui/message_box.h"

namespace halvorn {
namespace {

// Takes a run from start-up to its end. InstallerMain fills the shared start-up state and sets the
// fatal display before it parses the command line, since a bad command line already ends through
// the fatal path. Uninstall mode then goes to runUninstaller, which ends the process itself;
// otherwise openOwnFile opens the installer's file and runInstallation works from it.
[[noreturn]] void runUninstaller(const String& productName) {
    // On false the self-removal is skipped, yet the run still ends with code 0.
    if (uninstallProduct(productName)) {
        const UninstallOutcome& outcome = uninstallOutcome();
        removeSelf(outcome.installFolder, outcome.uninstallSubdir);
    }
    ExitInstaller(0);
}

// Opens the installer's own file for the payload reader: the path the command line names, then the
// module's own path.
void openOwnFile(File& file) {
    String path = ownFileFromCommandLine(platform::fullCommandLine());
    String modulePath;
    // Fetched even when the command line names a path, because the second attempt below needs it.
    const bool haveModulePath = programPath(modulePath);
    if (path.empty()) path = modulePath;
    FileErrorCode result = file.open(path.c_str(), File::OpenExisting | File::NoWrite | File::ShareRead, 0x80);
    // The path from the command line may not open, so the module's path gets a try as well. `path`
    // changes with it, so the fatal message names the file tried last.
    if (result != FileErrorCode::Success && haveModulePath) {
        path = modulePath;
        result = file.open(path.c_str(), File::OpenExisting | File::NoWrite | File::ShareRead, 0x80);
    }
    if (result != FileErrorCode::Success)
        fatal("Error code 1: The installer could not open itself.\r\nFilename: %s\r\nError #%d: %s", path.c_str(),
              static_cast<int>(result), fileErrorText(result));
}

}  // namespace

void InstallerMain(void* instance, const char* commandLineTail) {
    StartupState& s = startupState();
    s.caption = "Halvorn Setup";
    setEngineProductName(s.caption);
    setFatalDisplay(&ui::showFatalMessage);
    installOutOfMemoryHandler();
    platform::installSystemClock();
    platform::initializeOle();
    platform::setPrivilege("SeTakeOwnershipPrivilege", true);
    s.instance = instance;
    s.smallIcon = platform::loadSmallIcon(1);

    CommandLineResult parsed = parseCommandLine(String(commandLineTail ? commandLineTail : ""));
    // ShowUsage does not return, so the options stored below come from a command line that parsed.
    if (!parsed.ok) ShowUsage(parsed.usageMessage.c_str());
    s.options = parsed.options;

    if (s.options.uninstallMode) {
        if (s.options.uninstallName.empty()) ShowUsage("Product name required");
        // Does not return either: the lines below serve installations only.
        runUninstaller(s.options.uninstallName);
    }

    platform::installCrashHandler(&onInstallerCrash);
    // The file stays open for the whole run: it serves the uninstaller image and the archive.
    static File own;
    openOwnFile(own);
    runInstallation(own);
}

}  // namespace halvorn
