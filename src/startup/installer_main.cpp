// The installer's entry and exit.
#include "startup/installer_main.h"

#include "core/fatal.h"
#include "core/memory.h"
#include "platform/crash_handler.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "startup/payload.h"
#include "startup/script_reader.h"
#include "system/file.h"
#include "ui/message_box.h"

namespace halvorn {
namespace {

// The crash report of this run, kept for the installation log.
String g_crashReport;

long onInstallerCrash(const CrashRecord& record) {
    class TextStream : public WriteStream {
    public:
        bool write(const void* buffer, int32_t count) override {
            g_crashReport.append(static_cast<const char*>(buffer), count);
            return true;
        }
    } out;
    g_crashReport.append("\r\nINSTALLER CRASHED!\r\n");
    platform::writeCrashReport(record, out);
    return 0;
}

String fileNameOf(const String& path) {
    const int32_t slash = path.findLast('\\');
    return slash < 0 ? path : path.substr(slash + 1);
}

[[noreturn]] void runUninstaller(const String& productName) {
    (void)productName;
    // This build has no uninstall driver yet: say so plainly rather than report a removal that
    // did not happen.
    ui::messageBox("This version of Halvorn Setup cannot uninstall products yet.", startupState().caption,
                   ui::IconError);
    ExitInstaller(1);
}

// Opens the installer's own file for the payload reader: the path the command line names, then the
// module's own path.
void openOwnFile(File& file) {
    String path = ownFileFromCommandLine(platform::fullCommandLine());
    String modulePath;
    const bool haveModulePath = programPath(modulePath);
    if (path.empty()) path = modulePath;
    FileErrorCode result = file.open(path.c_str(), File::OpenExisting | File::NoWrite | File::ShareRead, 0x80);
    if (result != FileErrorCode::Success && haveModulePath) {
        path = modulePath;
        result = file.open(path.c_str(), File::OpenExisting | File::NoWrite | File::ShareRead, 0x80);
    }
    if (result != FileErrorCode::Success)
        fatal("Error code 1: The installer could not open itself.\r\nFilename: %s\r\nError #%d: %s", path.c_str(),
              static_cast<int>(result), fileErrorText(result));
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
    if (!parsed.ok) ShowUsage(parsed.usageMessage.c_str());
    s.options = parsed.options;

    if (s.options.uninstallMode) {
        if (s.options.uninstallName.empty()) ShowUsage("Product name required");
        runUninstaller(s.options.uninstallName);
    }

    platform::installCrashHandler(&onInstallerCrash);
    // The file stays open for the whole run: it serves the uninstaller image and the archive.
    static File own;
    openOwnFile(own);
    Payload& p = OpenPayload(own);
    SetupScript& script = setupScript();
    ScriptReader reader(p.script.data(), p.script.size());
    reader.setExpectedScriptKey(p.header.scriptKey);
    reader.setFileLength(p.fileLength);
    readScriptSettings(reader, script);
    readScriptRecords(reader, script);
    const std::vector<uint8_t> uninstallerImage = BuildUninstallerImage(own, p, script.settings);
    (void)uninstallerImage;
    // The install driver takes over from here once it exists; until then a payload that reads
    // cleanly ends the run like every installation does.
    ExitInstaller(1);
}

}  // namespace halvorn
