// The install driver: the phases of an installation run in their fixed order. Every refusal
// before the batches ends the run after its message; from the batches on, failures go to the
// error log and the run goes on.
#include "install/install_driver.h"

#include "core/message_format.h"
#include "core/path.h"
#include "core/version.h"
#include "format/registration.h"
#include "install/archive.h"
#include "install/file_deletions.h"
#include "install/install_log.h"
#include "install/install_run.h"
#include "install/shared_counts.h"
#include "install/uninstall_registration.h"
#include "install/wizard_pages.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "platform/top_windows.h"
#include "startup/installer_main.h"
#include "startup/payload.h"
#include "startup/script_reader.h"
#include "startup/user_messages.h"
#include "startup/variables.h"
#include "system/file_system.h"
#include "system/processes.h"
#include "system/registry.h"
#include "system/system_folders.h"
#include "system/system_info.h"
#include "uninstall/batch_runner.h"
#include "uninstall/removal_rules.h"

namespace halvorn {
namespace {

[[noreturn]] void stop() {
    ExitInstaller(1);
}

bool automatic() {
    return startupState().options.automaticMode;
}

String& installDir() {
    return startupState().options.installDir;
}

String withLineBreak(const String& batch) {
    String text = batch;
    if (text.empty() || (!text.endsWith("\r") && !text.endsWith("\n"))) text.append("\r\n");
    return text;
}

void waitStep(InstallRun& run) {
    waitForStep(run.settings().minimumStepTime);
}

// Phase 3: the language, when the script offers more than one.
void chooseLanguage(InstallRun& run) {
    LanguageTable& table = run.records().languages;
    if (table.names.size() <= 1 || automatic()) return;
    String chosen = table.names[static_cast<size_t>(table.current)];
    if (!showWizardPage("language", "Choose Your Language", String(), chosen)) stop();
    for (size_t i = 0; i < table.names.size(); ++i)
        if (table.names[i] == chosen) table.current = static_cast<int>(i);
}

// Phases 4 to 6: the system and the user's rights.
void checkSystem(InstallRun& run) {
    const ScriptSettings& s = run.settings();
    if (run.script.install64BitRequested && !runsOn64BitWindows()) {
        if (!automatic()) errorBox(LanguageString(81));
        stop();
    }
    if ((s.excludedSystems & osFamily()) != 0) {
        errorBox(fillMessage(LanguageString(61), {osName(3)}));
        stop();
    }
    if (s.adminRequirement == 1 && !isAdministrator(true)) {
        errorBox(LanguageString(77));
        stop();
    }
    if ((s.adminRequirement == 2 || s.adminRequirement == 3) && !isAdministrator(true)) {
        if (!askOkCancel(LanguageString(78), LanguageString(20))) stop();
    }
}

// Phase 7: the master product must be installed.
void checkMasterProduct(InstallRun& run) {
    ScriptSettings& s = run.settings();
    if (!s.has(ProductFlag::RequireMasterProduct)) return;
    const String master = s.masterProductName.isBlank() ? s.productName : s.masterProductName;
    RegistryKey key;
    bool installed = false;
    String location;
    if (key.open(LocalMachine, join(String(kUninstallKeyPath), master).c_str(), RegistryKey::ExistingOnly,
                 RegistryKey::AccessRead) != RegistryKey::OpenFailed) {
        installed = key.valueExists("UninstallString") || key.valueExists("QuietUninstallString");
        location = key.readText("InstallLocation");
    }
    const bool wantsLocation = s.defaultInstallDir.compareNoCase("<master>") == 0;
    if (installed && wantsLocation && !location.empty()) s.defaultInstallDir = location;
    if (!installed || (wantsLocation && location.empty())) {
        errorBox(fillMessage(LanguageString(12), {master, master}));
        stop();
    }
}

// Phase 8: what an earlier installation of the product left in the system's list.
void findPreviousInstallation(InstallRun& run) {
    const ScriptSettings& s = run.settings();
    if (!s.has(ProductFlag::UninstallSupport)) return;
    RegistryKey key;
    if (key.open(LocalMachine, join(String(kUninstallKeyPath), s.uninstallName).c_str(),
                 RegistryKey::ExistingOnly, RegistryKey::AccessRead) != RegistryKey::OpenFailed) {
        run.previousLocation = key.readText("InstallLocation");
        run.previousVersion = key.readText("DisplayVersion");
        run.previousSharedFiles = key.readText("SharedFiles");
        run.previousStartMenu = key.readText("ProductStartMenu");
    }
    if (run.previousLocation.empty() && !s.installDirValue.empty()) {
        String path = s.installDirValue;
        if (!path.startsWith("\\")) path = String("\\") + path;
        run.previousLocation = readPathValue(path.c_str());
    }
    run.previousInstallExists = !run.previousLocation.empty() && folderExists(run.previousLocation);
}

// Phases 9 to 11: greeting, password, licence and readme.
void showIntroduction(InstallRun& run) {
    ScriptSettings& s = run.settings();
    if (!automatic() && !s.has(ProductFlag::NoGreeting)) {
        String none;
        if (!showWizardPage("greeting", LanguageString(65), LanguageString(1), none)) stop();
    }
    if (!s.installPassword.empty()) {
        // The page goes forward only with the exact password (its OK button stays disabled
        // otherwise), so a wrong one leaves Cancel as the only way out.
        String typed;
        if (!showWizardPage("password", LanguageString(75), LanguageString(76), typed) ||
            !(typed == s.installPassword))
            stop();
    }
    if (automatic()) return;
    struct Pages {
        std::vector<String>& texts;
        int heading;
        const char* name;
        int caption;
    };
    Pages pages[] = {{s.licenseTexts, 63, "license", 44}, {s.readmeTexts, 64, "readme", 50}};
    for (Pages& page : pages) {
        page.texts.insert(page.texts.begin(), LanguageString(page.heading));
        for (const String& text : page.texts) {
            if (text.isBlank()) continue;
            String shown = text;
            ReplacePlaceholders(shown);
            String none;
            if (!showWizardPage(page.name, LanguageString(page.caption), shown, none)) stop();
        }
    }
}

// The reinstall decision over an earlier installation (phase 12, case 2).
void decideReinstall(InstallRun& run) {
    const ScriptSettings& s = run.settings();
    if (s.has(ProductFlag::RequireMinimumPreviousVersion) &&
        (s.minimumUpgradeVersion.empty() ||
         compareVersions(run.previousVersion.c_str(), s.minimumUpgradeVersion.c_str()) < 0)) {
        startupState().options.automaticMode = false;
        errorBox(LanguageString(9));
        stop();
    }
    if (!automatic() && !s.has(ProductFlag::NoReinstallQuestion)) {
        int sentence = 3;
        if (s.has(ProductFlag::CompareVersions) && !run.previousVersion.isBlank() &&
            !s.displayVersion.isBlank()) {
            const int order = compareVersions(run.previousVersion.c_str(), s.displayVersion.c_str());
            if (order == 0) {
                sentence = 4;
            } else if (order < 0) {
                sentence = 5;
                run.upgrading = true;
            } else {
                sentence = 6;
            }
        }
        String question = LanguageString(sentence);
        question.append("\r\n").append(run.previousLocation).append("\r\n\r\n").append(LanguageString(7));
        if (!askYesNo(question, LanguageString(2))) stop();
        if (s.has(ProductFlag::WarnOldPreviousVersion) && !run.previousVersion.isBlank() &&
            (s.warnBelowVersion.isBlank() ||
             compareVersions(run.previousVersion.c_str(), s.warnBelowVersion.c_str()) < 0)) {
            if (!askOkCancel(LanguageString(72), LanguageString(20))) stop();
        }
    }
    run.reinstalling = true;
    installDir() = run.previousLocation;
}

// One pass of the directory checks (phase 12, case 3); true when the directory is accepted.
bool acceptDirectory(InstallRun& run) {
    const ScriptSettings& s = run.settings();
    String& dir = installDir();
    dir.trim();
    if (dir.empty()) return false;
    const String badPath = String::formatted("%s\r\n\r\n%s", LanguageString(14).c_str(), dir.c_str());
    if (!isAbsolutePath(dir) || !isValidPath(dir)) {
        errorBox(badPath);
        return false;
    }
    const char letter = driveLetter(dir);
    if (letter != 0 && !driveExists(dir)) {
        errorBox(fillMessage(LanguageString(16), {String(&letter, 1)}));
        return false;
    }
    if (s.has(ProductFlag::NoNetworkInstallDir) && (dir.startsWith("\\\\") || isNetworkDrive(dir))) {
        errorBox(LanguageString(66));
        return false;
    }
    if (dir.length() <= 3) {
        errorBox(LanguageString(17));
        return false;
    }
    const String programFiles = specialFolder(SpecialFolder::ProgramFiles);
    if (samePath(dir, programFiles)) {
        errorBox(fillMessage(LanguageString(18), {programFiles}));
        return false;
    }
    if (s.has(ProductFlag::NoRemovableInstallDir) && (driveKind(dir) & (DriveRemovable | DriveCdRom)) != 0) {
        errorBox(badPath);
        return false;
    }
    run.requiredSpace = requiredSpace(letter);
    run.requiredSpaceKnown = true;
    if (letter != 0) {
        const int64_t free = freeSpace(dir);
        if (free <= static_cast<int64_t>(run.requiredSpace)) {
            const String text =
                fillMessage(LanguageString(19), {String::fromSize(static_cast<int64_t>(run.requiredSpace)),
                                                 String(&letter, 1), String::fromSize(free)});
            if (!askYesNo(text, LanguageString(20))) return false;
        }
    }
    const bool exists = folderExists(dir);
    if (s.has(ProductFlag::ConfirmInstallDir)) {
        if (!askYesNo(fillMessage(LanguageString(exists ? 22 : 23), {dir}), LanguageString(24))) return false;
    }
    if (!exists && !createFolder(dir)) {
        const uint32_t error = platform::lastError();
        String text = LanguageString(25);
        text.append("\r\n").append(dir).append("\r\n\r\n").append(systemErrorText(error));
        errorBox(text);
        return false;
    }
    File probe;
    if (probe.open(dir, File::TempInDir | File::CreateNew) != FileErrorCode::Success) {
        errorBox(fillMessage(LanguageString(73), {dir}));
        return false;
    }
    const String probeName = probe.name();
    probe.close();
    platform::deleteFile(probeName.c_str());
    return true;
}

// Phase 12: where the product goes.
void chooseInstallDirectory(InstallRun& run) {
    ScriptSettings& s = run.settings();
    String& dir = installDir();
    if (s.defaultInstallDir.startsWithNoCase("HKLM\\") || s.defaultInstallDir.startsWithNoCase("HKCU\\")) {
        dir = readPathValue((String("\\") + s.defaultInstallDir).c_str());
        if (dir.empty()) {
            errorBoxFormat("Failed to obtain installation directory from \"%s\"",
                           s.defaultInstallDir.c_str());
            stop();
        }
        if (!folderExists(dir)) {
            errorBoxFormat("Installation directory \"%s\" obtained from \"%s\" does not exist.", dir.c_str(),
                           s.defaultInstallDir.c_str());
            stop();
        }
        return;
    }
    if (s.has(ProductFlag::UninstallSupport) && run.previousInstallExists) {
        decideReinstall(run);
        return;
    }
    if (dir.empty()) dir = s.defaultInstallDir;
    if (!automatic() && s.has(ProductFlag::AskInstallDir)) {
        for (;;) {
            if (!showWizardPage("directory", LanguageString(24), LanguageString(11), dir)) stop();
            if (acceptDirectory(run)) break;
        }
    } else {
        createFolder(dir);
    }
}

void runScriptBatch(InstallRun& run, const String& batch, bool hidden, const char* label) {
    runBatch(installDir(), hidden, batch, label, run.operationLog);
}

// Phase 33: folders of the run that stayed empty.
void removeIfEmpty(String path) {
    path.removeTrailing('\\');
    if (path.length() > 3) removeFolder(path);
}

}  // namespace

void runInstallation(File& ownFile) {
    // 1: payload and script.
    Payload& payload = OpenPayload(ownFile);
    SetupScript& script = setupScript();
    {
        ScriptReader reader(payload.script.data(), payload.script.size());
        reader.setExpectedScriptKey(payload.header.scriptKey);
        reader.setFileLength(payload.fileLength);
        readScriptSettings(reader, script);
        readScriptRecords(reader, script);
    }
    static InstallRun run(script, payload, ownFile);
    setCurrentInstallRun(&run);
    ScriptSettings& s = run.settings();
    run.uninstallerImage = BuildUninstallerImage(ownFile, payload, s);

    // 2: the product's windows; only the uninstaller's entries stay listed.
    std::vector<AutoCloseEntry>& windows = run.records().windows;
    if (!windows.empty()) {
        for (const platform::TopWindow& window : platform::topLevelWindows())
            if (matchingWindowEntry(windows, 0x1, window.className, window.title) >= 0)
                platform::bringToFrontAndClose(window.handle);
    }
    std::erase_if(windows, [](const AutoCloseEntry& e) { return (e.when & 0x2) == 0; });

    chooseLanguage(run);            // 3
    checkSystem(run);               // 4-6
    checkMasterProduct(run);        // 7
    findPreviousInstallation(run);  // 8
    showIntroduction(run);          // 9-11
    chooseInstallDirectory(run);    // 12

    // 13: the drive and its space.
    run.installDrive = driveLetter(installDir());
    if (!run.requiredSpaceKnown) {
        run.requiredSpace = requiredSpace(run.installDrive);
        run.requiredSpaceKnown = true;
    }
    if (s.has(ProductFlag::NoUninstallOnRemovable) &&
        (driveKind(installDir()) & (DriveRemovable | DriveCdRom)) != 0)
        s.productFlags &= ~flagBit(ProductFlag::UninstallSupport);
    grantFolderRights(installDir(), s.productFlags, run.operationLog);

    // 14: the start-menu folder.
    if (run.previousInstallExists && !run.previousStartMenu.empty()) {
        s.productStartMenu = run.previousStartMenu;
    } else if (!automatic() && s.has(ProductFlag::AskStartMenuFolder)) {
        if (!showWizardPage("startmenu", LanguageString(89), LanguageString(88), s.productStartMenu)) stop();
    }

    // 15: the data folder and the uninstaller.
    run.dataFolder = s.uninstallSubdir.empty() ? installDir() : join(installDir(), s.uninstallSubdir);

    // 16: the batches before the files.
    const String* additions = startupState().options.batchAdditions;
    runScriptBatch(run, withLineBreak(s.preInstallBatch) + additions[0],
                   s.has(ProductFlag::HidePreInstallBatch), "Pre-Installation Batch");
    if (run.upgrading)
        runScriptBatch(run, s.upgradeBatch, s.has(ProductFlag::HideUpgradeBatch), "Upgrade Batch");
    if (run.reinstalling)
        runScriptBatch(run, s.reinstallBatch, s.has(ProductFlag::HideReinstallBatch), "Reinstall Batch");

    // 17-18: the archive and the files.
    setStatus(8);
    setProgress(2);
    loadArchive(run);
    prepareFolders(run);
    runDeletions(run);
    extractFiles(run);

    // 19: component registration (shared counts; COM servers and type libraries join with their phase).
    updateSharedCounts(run);
    waitStep(run);
    setStatus(32);
    setProgress(95);

    // 20-22: shortcuts, generated files and registry work join with their phases (progress 97 to 99).
    if (s.has(ProductFlag::UninstallSupport)) {
        run.uninstallerPath = join(run.dataFolder, s.uninstallerName);
        run.uninstallArgs = String("/u:\"") + s.uninstallName + "\"";
    }
    setProgress(99);

    // 23-25: the uninstall registration and Uninstall.DAT.
    if (s.has(ProductFlag::UninstallSupport)) registerUninstall(run);
    waitStep(run);
    setStatus(36);
    setProgress(100);
    if (s.has(ProductFlag::UninstallSupport)) saveUninstallData(run);

    // 26: the batch after the files.
    runScriptBatch(run, withLineBreak(s.postInstallBatch) + additions[1],
                   s.has(ProductFlag::HidePostInstallBatch), "Post-Installation Batch");

    // 28: the desktop shows the new shortcuts.
    refreshDesktop(s.shortcutMode == 1);
    waitStep(run);

    // 29-30: the log and how the run ended.
    const String& launch = startupState().options.launchProgram;
    if (!launch.empty()) run.operationLog.appendFormat("Launch on exit: %s\r\n", launch.c_str());
    writeInstallLog(run, run.reinstalling, true, run.errorLog);

    // 31: restart.
    if (s.has(ProductFlag::RestartNeeded)) {
        if (automatic() && !s.has(ProductFlag::AskRestartWhenAutomatic))
            run.restartNow = true;
        else
            run.restartNow = askYesNo(LanguageString(37), LanguageString(20));
    }

    // 32: the exit batch.
    runScriptBatch(run, withLineBreak(s.exitBatch) + additions[2], s.has(ProductFlag::HideExitBatch),
                   nullptr);

    // 33-34: empty folders, redirection.
    removeIfEmpty(s.sharedPath);
    removeIfEmpty(run.dataFolder);
    removeIfEmpty(installDir());
    if (s.has(ProductFlag::Install64Bit) && script.redirectionOff)
        revertFsRedirection(script.redirectionCookie);

    // 35-36: restart, or the program named with /r:.
    if (run.restartNow) {
        shutdownSystem(ShutdownRestart, 0, kInstallationShutdownReason);
        stop();
    }
    if (run.errorLog.empty() && !launch.empty()) runProcess(launch, 0);
    stop();
}

}  // namespace halvorn
