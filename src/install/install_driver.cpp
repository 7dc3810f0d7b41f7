// The install driver: the phases of an installation run in their fixed order. Every refusal
// before the batches ends the run after its message; from the batches on, failures go to the
// error log and the run goes on.
#include "install/install_driver.h"

#include "core/path.h"
#include "install/archive.h"
#include "install/component_registration.h"
#include "install/file_deletions.h"
#include "install/folder_rights.h"
#include "install/generated_files.h"
#include "install/install_checks.h"
#include "install/install_log.h"
#include "install/install_log_rules.h"
#include "install/install_run.h"
#include "install/product_registry.h"
#include "install/shared_counts.h"
#include "install/shortcuts.h"
#include "install/uninstall_registration.h"
#include "operations/batch_runner.h"
#include "operations/notification.h"
#include "operations/path_edit.h"
#include "platform/crash_handler.h"
#include "platform/drives.h"
#include "startup/payload.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "startup/variables.h"
#include "system/file_system.h"
#include "system/processes.h"
#include "system/system_info.h"
#include "ui/background_window.h"
#include "ui/progress_dialog.h"
#include "ui/shutdown_request.h"
#include "ui/user_messages.h"
#include "ui/wizard_pages.h"

namespace halvorn {
namespace {

String withLineBreak(const String& batch) {
    String text = batch;
    if (text.empty() || (!text.endsWith("\r") && !text.endsWith("\n"))) text.append("\r\n");
    return text;
}

void waitStep(InstallRun& run) {
    waitForStep(run.session, run.settings().minimumStepTime);
}

void runScriptBatch(InstallRun& run, const String& batch, bool hidden, const char* label) {
    runBatch(run.session, run.installDir(), hidden, batch, label, run.operationLog);
}

// Phase 33: folders of the run that stayed empty.
void removeIfEmpty(String path) {
    path.removeTrailing('\\');
    if (path.length() > 3) removeFolder(path);
}

// Phase 37: what the summary's ticked boxes offered, in their fixed order.
void actOnSummary(InstallRun& run) {
    const ScriptSettings& s = run.settings();
    const SummaryChoices& chosen = run.finishChoices;
    const auto expanded = [&run](String text) {
        ExpandVariables(run.session, text);
        return text;
    };
    if (chosen.openFile && !s.finishOpenFile.empty())
        shellOpen(expanded(s.finishOpenFile), String(), String(), String(), platform::ShowNormal);
    if (chosen.runProgram && !s.finishRunProgram.empty())
        runProcess(expanded(s.finishRunProgram), RunStartOnly);
    if (chosen.viewLog) viewInstallLog(run);
    if (chosen.openItem && !s.finishOpenItem.empty())
        shellOpen(expanded(s.finishOpenItem), String(), String(), String(), platform::ShowNormal);
}

}  // namespace

void runInstallation(Session& session) {
    // 1: payload and script, and what can be checked of the rest before the first question.
    OpenPayload(session);
    {
        ScriptReader reader = session.payload.scriptReader();
        // The background window comes up as soon as its title items are read; from then on it
        // owns the boxes.
        readScriptSettings(session, reader, [&session](ScriptStep step) {
            if (step == ScriptStep::TitleItems && !session.has(ProductFlag::NoBackgroundWindow))
                createBackgroundWindow(session);
        });
        readScriptRecords(session, reader);
        CheckPayload(session, reader.reservedAt());
    }
    // The run lives until the process ends (this function never returns); the crash hook writes
    // its logs.
    InstallRun run(session);
    platform::setCrashContext(&run);
    ScriptSettings& s = run.settings();
    const SetupScript& script = session.script;
    run.uninstallerImage = BuildUninstallerImage(session);

    closeWindowsBeforeInstalling(run);  // 2
    chooseLanguage(run);                // 3
    checkSystem(run);                   // 4-6
    checkMasterProduct(run);            // 7
    findPreviousInstallation(run);      // 8
    showIntroduction(run);              // 9-11
    chooseInstallDirectory(run);        // 12

    // 13: the drive and its space.
    run.installDrive = driveLetter(run.installDir());
    if (!run.requiredSpaceKnown) {
        run.requiredSpace = requiredSpace(session, run.installDrive);
        run.requiredSpaceKnown = true;
    }
    if (s.has(ProductFlag::NoUninstallOnRemovable) &&
        (platform::driveKind(run.installDir()) & (platform::DriveRemovable | platform::DriveCdRom)) != 0)
        s.productFlags &= ~flagBit(ProductFlag::UninstallSupport);
    grantFolderRights(run.installDir(), s.productFlags, run.operationLog);

    // 14: the start-menu folder.
    if (run.previousInstallExists && !run.previousStartMenu.empty()) {
        s.productStartMenu = run.previousStartMenu;
    } else if (!session.automatic() && s.has(ProductFlag::AskStartMenuFolder)) {
        if (!showStartMenuDialog(session)) ExitInstaller(session, RunOutcome::Cancelled);
    }

    // 15: the data folder and the uninstaller.
    run.dataFolder = s.uninstallSubdir.empty() ? run.installDir() : join(run.installDir(), s.uninstallSubdir);

    // 16: the batches before the files.
    const String* additions = session.options.batchAdditions;
    runScriptBatch(run, withLineBreak(s.preInstallBatch) + additions[0],
                   s.has(ProductFlag::HidePreInstallBatch), "Pre-Installation Batch");
    if (run.upgrading)
        runScriptBatch(run, s.upgradeBatch, s.has(ProductFlag::HideUpgradeBatch), "Upgrade Batch");
    if (run.reinstalling)
        runScriptBatch(run, s.reinstallBatch, s.has(ProductFlag::HideReinstallBatch), "Reinstall Batch");

    // 17-18: the archive and the files.
    if (s.has(ProductFlag::ShowProgressDialog)) createProgressDialog(session, ProgressFor::Installing);
    setStatus(session, StringId::InstallingStatus);
    setProgress(session, 2);
    loadArchive(run);
    prepareFolders(run);
    protectUninstallFolder(run.dataFolder, run.installDir(), s.productFlags, run.operationLog);
    runDeletions(run);
    extractFiles(run);

    // 19: component registration.
    updateSharedCounts(run);
    registerComServers(run);
    registerTypeLibraries(run);
    waitStep(run);
    setStatus(session, StringId::ShortcutsStatus);
    setProgress(session, 95);

    // 20-21: shortcuts (progress 97), then the files the installer writes itself (98).
    if (s.has(ProductFlag::UninstallSupport)) {
        run.uninstallerPath = join(run.dataFolder, s.uninstallerName);
        run.uninstallArgs = String("/u:\"") + s.uninstallName + "\"";
    }
    addInstallerShortcutRecords(run);
    createShortcuts(run);
    writeGeneratedFiles(run);

    // 22: the product's keys, associations and firewall exceptions.
    createProductKeys(run);
    associateFileTypes(run);
    openFirewall(run);
    if (s.has(ProductFlag::EditPath)) run.errorLog.append(editPath(run.installDir(), PathEditDirection::Add));
    setProgress(session, 99);

    // 23-25: Uninstall.DAT, then the uninstall registration: a run ended between the two never
    // leaves an entry in the list of installed programs without the data its uninstaller needs.
    if (s.has(ProductFlag::UninstallSupport)) saveUninstallData(run);
    if (s.has(ProductFlag::UninstallSupport)) registerUninstall(run);
    waitStep(run);
    setStatus(session, StringId::FinishingStatus);
    setProgress(session, 100);

    // 26: the batch after the files.
    runScriptBatch(run, withLineBreak(s.postInstallBatch) + additions[1],
                   s.has(ProductFlag::HidePostInstallBatch), "Post-Installation Batch");

    // 27: the product's web address hears of the run.
    const String& address = run.upgrading      ? s.upgradeNotifyURL
                            : run.reinstalling ? s.reinstallNotifyURL
                                               : s.installNotifyURL;
    if (notifyUrl(session, address, s.displayVersion) == NotificationStart::NotWebAddress)
        run.operationLog.appendFormat("Notification not sent (not an http or https address): %s\r\n",
                                      address.c_str());

    // 28: the desktop shows the new shortcuts.
    refreshDesktop(s.shortcutsForAllUsers() ? DesktopOwner::AllUsers : DesktopOwner::CurrentUser);
    waitStep(run);
    destroyProgressDialog(session);

    // 29-30: the log and how the run ended.
    const String& launch = session.options.launchProgram;
    if (!launch.empty()) run.operationLog.appendFormat("Launch on exit: %s\r\n", launch.c_str());
    writeInstallLog(run, LogOccasion::RunEnd, run.errorLog);

    // 31: restart.
    switch (restartDecision(s.has(ProductFlag::RestartNeeded), session.automatic(),
                            s.has(ProductFlag::AskRestartWhenAutomatic), !run.errorLog.empty())) {
        case RestartDecision::None:
            break;
        case RestartDecision::Now:
            run.restartNow = true;
            break;
        case RestartDecision::Ask:
            run.restartNow = askYesNo(session, LanguageString(session, StringId::RestartQuestion),
                                      LanguageString(session, StringId::QuestionCaption));
            break;
    }

    // 32: the exit batch.
    runScriptBatch(run, withLineBreak(s.exitBatch) + additions[2], s.has(ProductFlag::HideExitBatch),
                   nullptr);

    // 33-34: empty folders, redirection.
    removeIfEmpty(s.sharedPath);
    removeIfEmpty(run.dataFolder);
    removeIfEmpty(run.installDir());
    if (s.has(ProductFlag::Install64Bit) && script.redirectionOff)
        revertFsRedirection(script.redirectionCookie);

    // 35-36: restart, or the program named with /r:.
    const RunOutcome outcome = finishedOutcome(!run.errorLog.empty(), s.has(ProductFlag::RestartNeeded));
    if (!run.errorLog.empty()) session.failureText = firstTextLine(run.errorLog);
    if (run.restartNow) {
        ui::requestShutdown(ShutdownRestart, 0, kInstallationShutdownReason);
        ExitInstaller(session, outcome);
    }
    if (run.errorLog.empty() && !launch.empty()) runProcess(launch, RunStartOnly);
    actOnSummary(run);
    ExitInstaller(session, outcome);
}

}  // namespace halvorn
