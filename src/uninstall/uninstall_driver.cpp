// The uninstall driver: the product's registration, its Uninstall.DAT, the questions and the
// removal phases in their fixed order.
#include "uninstall/uninstall_driver.h"

#include "core/message_format.h"
#include "core/path.h"
#include "operations/batch_runner.h"
#include "operations/path_edit.h"
#include "operations/pending_operations.h"
#include "operations/product_windows.h"
#include "operations/uninstall_data_file.h"
#include "platform/process.h"
#include "platform/system_errors.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "startup/variables.h"
#include "system/file_error.h"
#include "system/file_system.h"
#include "system/processes.h"
#include "system/system_folders.h"
#include "system/system_info.h"
#include "ui/background_window.h"
#include "ui/message_box.h"
#include "ui/progress_dialog.h"
#include "ui/shutdown_request.h"
#include "ui/user_messages.h"
#include "uninstall/removal_phases.h"
#include "uninstall/removal_rules.h"
#include "uninstall/stored_background.h"

namespace halvorn {
namespace {

constexpr uint32_t kStepTimeMs = 600;

void restartIfWanted(UninstallRun& run) {
    if (!run.has(ProductFlag::RestartAfterUninstall)) return;
    if (run.session.automatic() ||
        askYesNo(run.session, LanguageString(run.session, StringId::UninstallRestartQuestion),
                 LanguageString(run.session, StringId::QuestionCaption)))
        ui::requestShutdown(ShutdownRestart, 0, kInstallationShutdownReason);
}

}  // namespace

bool uninstallProduct(Session& session, const String& productName, UninstallOutcome& outcome) {
    const String keyPath = join(kUninstallKeyPath, productName);

    // 1-3: the registration. Nothing has been changed when one of these checks fails.
    if (!RegistryKey::exists(LocalMachine, keyPath.c_str())) {
        if (platform::lastError() == platform::ErrorAccessDenied)
            errorBox(session,
                     "Permission denied.  Please login with an administrator account before uninstalling.");
        else
            errorBoxFormat(session, "No product named '%s' is installed.", productName.c_str());
        return false;
    }
    UninstallRun run(session);
    RegistryKey& key = run.productKey;
    if (key.open(LocalMachine, keyPath.c_str(), RegistryKey::ExistingOnly, RegistryKey::AccessReadWrite) ==
        RegistryKey::OpenFailed) {
        const String& shownName =
            session.options.productName.empty() ? productName : session.options.productName;
        errorBoxFormat(
            session,
            "Unable to access the uninstall information for:\r\n%s\r\n\r\nThe uninstallation cannot be "
            "performed.",
            shownName.c_str());
        return false;
    }
    run.displayName = key.readText("DisplayName", "");
    if (run.displayName.empty()) run.displayName = productName;
    // The display name stands for "<product>" in every message from here on.
    session.options.productName = run.displayName;
    run.installFolder = key.readText("InstallLocation", "");
    if (run.installFolder.empty()) {
        errorBoxFormat(
            session,
            "The uninstall information for %s is corrupt.\r\n\r\nThe uninstallation cannot be performed.",
            run.displayName.c_str());
        return false;
    }

    // 4: the installation's options; the error boxes follow them from here.
    run.productFlags =
        static_cast<uint64_t>(key.readText("ProductFlags", "0").toInt64(String::ParseSkipLeadingSpace));
    session.script.settings.productFlags = run.productFlags;
    if (run.has(ProductFlag::QuietUninstall)) session.options.automaticMode = true;
    void* redirectionCookie = nullptr;
    if (run.has(ProductFlag::Install64Bit) && !disableFsRedirection(redirectionCookie))
        run.productFlags &= ~flagBit(ProductFlag::Install64Bit);

    // 5: the values the phases and the batches need. The installation folder and the values below
    // also feed the installer variables that batches and firewall lines are written against.
    const String displayVersion = key.readText("DisplayVersion", "");
    const String uninstallSubdir = key.readText("UninstallSubdir", "");
    run.uninstallFolder = uninstallFolderOf(run.installFolder, uninstallSubdir);
    const String fontsText = key.readText("ProductFonts", "");
    const DesktopOwner shortcutOwner = key.readInt("ShortcutMode", 0) == kAllUsersShortcutMode
                                           ? DesktopOwner::AllUsers
                                           : DesktopOwner::CurrentUser;
    const String notifyUrl = key.readText("NotifyURL", "");
    session.options.installDir = run.installFolder;
    session.variables.displayVersion = displayVersion;
    session.variables.uninstallSubdir = uninstallSubdir;
    // The background the installation showed, unless it had none.
    readStoredBackground(key, run.productFlags, run.uninstallFolder, session.background);
    if (!run.has(ProductFlag::NoBackgroundWindow)) createBackgroundWindow(session);

    // 6: Uninstall.DAT; its messages become the run's language.
    UninstallDataContents data;
    const String dataPath = join(run.uninstallFolder, kUninstallDataFileName);
    const FileErrorCode read = readUninstallData(session, dataPath, data);
    if (read != FileErrorCode::Success) {
        errorBoxFormat(
            session,
            "The uninstall information for %s could not be loaded.\r\n\r\nFilepath: %s\r\nCode %d: %s",
            run.displayName.c_str(), dataPath.c_str(), static_cast<int>(read), fileErrorText(read));
        return false;
    }

    // The folders Uninstall.DAT's records may name; the file itself may have been changed by anyone
    // who can write to its folder.
    run.roots.add(run.installFolder);
    run.roots.add(run.uninstallFolder);
    run.roots.add(key.readText("SharedPath", ""));
    for (SpecialFolder shortcuts :
         {SpecialFolder::Desktop, SpecialFolder::CommonDesktop, SpecialFolder::Programs,
          SpecialFolder::CommonPrograms, SpecialFolder::Startup, SpecialFolder::CommonStartup})
        run.roots.add(specialFolder(shortcuts));

    // 7-8: the product's windows, then the question. Declining changes nothing.
    closeProductWindows(session.records().windows, WindowCloseTime::BeforeUninstall);
    if (!session.automatic() && !askYesNo(session, LanguageString(session, StringId::UninstallQuestion),
                                          LanguageString(session, StringId::UninstallingCaption)))
        ExitInstaller(session, RunOutcome::Cancelled);

    // 9: the progress dialog.
    if (run.has(ProductFlag::ShowProgressDialog)) createProgressDialog(session, ProgressFor::Uninstalling);

    // 10: the first batch, in the installation folder.
    String batchLog;
    const String sharedPath = key.readText("SharedPath", "");
    session.variables.sharedPath = sharedPath;
    const String batch1 = key.readText("UninstallBatch1", "");
    if (!batch1.empty()) {
        runBatch(session, run.installFolder, run.has(ProductFlag::HideUninstallBatch1), batch1, nullptr,
                 batchLog);
        key.deleteValue("UninstallBatch1");
    }

    // 11-13: associations, fonts, the log.
    setStatus(session, StringId::RemovingAssociationsStatus);
    setProgress(session, 1);
    if (!data.associations.empty()) {
        restoreAssociations(data.associations, run.displayName);
        notifyAssociationsChanged();
        waitForStep(session, kStepTimeMs);
    }
    setStatus(session, StringId::RemovingFontsStatus);
    setProgress(session, 3);
    if (!fontsText.empty()) {
        removeFonts(run, fontsText);
        waitForStep(session, kStepTimeMs);
    }
    setStatus(session, StringId::RemovingFilesStatus);
    setProgress(session, 5);
    if (!run.has(ProductFlag::KeepLogAtUninstall))
        deleteFile(join(run.uninstallFolder, "Install.LOG"), DeleteNow);

    // 14-16: shared files, the listed files and class keys, the folders; what could not be
    // deleted is written back for the next attempt.
    releaseSharedFiles(run, key.readText("SharedFiles", ""));
    restartStepClock(session);
    setProgress(session, 10);
    removeListedItems(run, data.fileList, data.associations);
    setProgress(session, 93);
    removeFolders(run, run.folders, run.installFolder, run.uninstallFolder);
    writeUninstallData(session, run.uninstallFolder, run.uninstallFiles, String(), String());
    run.uninstallFiles.clear();

    // 17-20: start menu, the product's keys, firewall, the installation tree, the shared folder.
    removeStartMenuFolder(key.readText("ProductStartMenu", ""), shortcutOwner);
    waitForStep(session, kStepTimeMs);
    setStatus(session, StringId::RemovingRegistryStatus);
    setProgress(session, 96);
    removeProductRegistry(run, key.readText("ProductRegistry", ""));
    if (!data.firewallLines.empty()) removeFirewallRules(session, data.firewallLines);
    // The whole tree goes only when the installation made the folder: anything else in a folder
    // that was there before is not the product's. Installations that did not say so had their
    // files listed, which the steps above removed.
    if (run.has(ProductFlag::RemoveInstallDirTree) &&
        key.readInt(kInstallDirCreatedValue, 0) == kInstallDirCreatedByInstallation)
        removeInstallTree(run.installFolder);
    setProgress(session, 98);
    removeFolder(sharedPath);  // only when empty; never a drive root

    // 21: a clean run removes the data file, takes the installation directory off the search path,
    // runs the last batch from the drive's root and takes the product out of the list of
    // installed programs.
    const bool clean = run.errorLog.empty();
    if (clean) {
        deleteFile(dataPath, DeleteNow);
        if (run.has(ProductFlag::EditPath)) {
            const String report = editPath(run.installFolder, PathEditDirection::Remove);
            if (!report.empty()) errorBox(session, report);
        }
        const String batch2 = key.readText("UninstallBatch2", "");
        runBatch(session, driveRootOf(run.installFolder), run.has(ProductFlag::HideUninstallBatch2), batch2,
                 nullptr, batchLog);
        key.deleteValue("UninstallBatch2");
        key.closeAll();
        RegistryKey::deleteKey(LocalMachine, kUninstallKeyPath, productName.c_str());
    }

    // 22: the shell sees the shortcuts go.
    key.closeAll();
    refreshDesktop(shortcutOwner);
    setProgress(session, 100);
    if (run.has(ProductFlag::Install64Bit)) revertFsRedirection(redirectionCookie);
    if (run.has(ProductFlag::ShowProgressDialog)) {
        waitForStep(session, kStepTimeMs);
        destroyProgressDialog(session);
    }

    // 23-24: the result.
    if (clean) {
        if (!session.automatic())
            plainMessage(session, LanguageString(session, StringId::UninstallComplete),
                         LanguageString(session, StringId::UninstallResultCaption), ui::IconInformation);
        restartIfWanted(run);
        outcome.installFolder = run.installFolder;
        outcome.uninstallSubdir = uninstallSubdir;
        outcome.notifyUrl = notifyUrl;
        return true;
    }
    session.failureText = firstTextLine(run.errorLog);
    if (!session.automatic())
        plainMessage(session,
                     fillMessage(LanguageString(session, StringId::UninstallProblems), {run.errorLog}),
                     LanguageString(session, StringId::QuestionCaption), ui::IconWarning);
    return false;
}

}  // namespace halvorn
