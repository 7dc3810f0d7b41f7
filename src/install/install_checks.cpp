// The checks of an installation before anything is written.
#include "install/install_checks.h"

#include "core/message_format.h"
#include "core/path.h"
#include "core/version.h"
#include "format/registration.h"
#include "install/archive.h"
#include "operations/product_windows.h"
#include "platform/drives.h"
#include "platform/file_system.h"
#include "platform/system_paths.h"
#include "platform/window.h"
#include "startup/variables.h"
#include "system/file.h"
#include "system/file_system.h"
#include "system/processes.h"
#include "system/registry.h"
#include "system/system_folders.h"
#include "system/system_info.h"
#include "ui/background_window.h"
#include "ui/user_messages.h"
#include "ui/window_operations.h"
#include "ui/wizard_pages.h"

namespace halvorn {
namespace {

// The reinstall decision over an earlier installation (phase 12, case 2).
void decideReinstall(InstallRun& run) {
    const ScriptSettings& s = run.settings();
    // An empty minimum refuses whatever version is installed. Otherwise an installed version equal
    // to the minimum passes and a lower one ends the run, in automatic mode too.
    if (s.has(ProductFlag::RequireMinimumPreviousVersion) &&
        (s.minimumUpgradeVersion.empty() ||
         compareVersions(run.previousVersion.c_str(), s.minimumUpgradeVersion.c_str()) < 0)) {
        // Cleared before the box and the exit, so that both find the option for automatic mode
        // switched off.
        run.session.options.automaticMode = false;
        errorBox(run.session, LanguageString(run.session, StringId::VersionTooOld));
        ExitInstaller(run.session, RunOutcome::Failed);
    }
    if (!run.session.automatic() && !s.has(ProductFlag::NoReinstallQuestion)) {
        StringId sentence = StringId::AlreadyInstalled;
        // Both versions must be there to be compared; otherwise the neutral "already installed"
        // sentence stays and the run is not marked as an upgrade.
        if (s.has(ProductFlag::CompareVersions) && !run.previousVersion.isBlank() &&
            !s.displayVersion.isBlank()) {
            // The installed version is the left operand: 1.2 installed and 1.3 in the script give
            // a negative order, which is the upgrade case. An automatic run, or one without the
            // reinstall question, skips this block and goes on as a plain reinstallation.
            const int order = compareVersions(run.previousVersion.c_str(), s.displayVersion.c_str());
            if (order == 0) {
                sentence = StringId::SameVersionInstalled;
            } else if (order < 0) {
                sentence = StringId::OlderVersionInstalled;
                run.upgrading = true;
            } else {
                sentence = StringId::NewerVersionInstalled;
            }
        }
        String question = LanguageString(run.session, sentence);
        question.append("\r\n")
            .append(run.previousLocation)
            .append("\r\n\r\n")
            .append(LanguageString(run.session, StringId::InstallOverQuestion));
        if (!askYesNo(run.session, question, LanguageString(run.session, StringId::ReinstallCaption)))
            ExitInstaller(run.session, RunOutcome::Cancelled);
        // A second question, reached after the user has agreed to install over the old version. A
        // blank limit warns about every known version.
        if (s.has(ProductFlag::WarnOldPreviousVersion) && !run.previousVersion.isBlank() &&
            (s.warnBelowVersion.isBlank() ||
             compareVersions(run.previousVersion.c_str(), s.warnBelowVersion.c_str()) < 0)) {
            if (!askOkCancel(run.session, LanguageString(run.session, StringId::OldVersionWarning),
                             LanguageString(run.session, StringId::QuestionCaption)))
                ExitInstaller(run.session, RunOutcome::Cancelled);
        }
    }
    // Set for upgrades as well, so the driver runs the upgrade batch and then the reinstall batch;
    // for the notification address it tests upgrading first.
    run.reinstalling = true;
    // The earlier folder replaces any directory chosen so far, and the directory page and its
    // checks are not run for it. The needed space is therefore still unknown here, and the driver
    // works it out in phase 13.
    run.session.installDir() = run.previousLocation;
}

}  // namespace

bool findPreviousInstall(const String& productKeyName, String& location) {
    RegistryKey key;
    if (key.open(LocalMachine, join(String(kUninstallKeyPath), productKeyName).c_str(),
                 RegistryKey::ExistingOnly, RegistryKey::AccessRead) == RegistryKey::OpenFailed)
        return false;
    // A key without either uninstall command counts as not installed, and `location` is then left
    // untouched. On success it can still be empty, when the key has no "InstallLocation"; callers
    // have to test for that.
    if (!key.valueExists("UninstallString") && !key.valueExists("QuietUninstallString")) return false;
    location = key.readText("InstallLocation", "");
    return true;
}

void closeWindowsBeforeInstalling(InstallRun& run) {
    // A reference into the run's records: the erasing below shortens the list that later phases
    // see. It has to come after the closing, which still needs the entries meant for installation
    // only. An entry marked for both times stays.
    std::vector<AutoCloseEntry>& windows = run.records().windows;
    if (windows.empty()) return;
    closeProductWindows(windows, WindowCloseTime::BeforeInstall);
    std::erase_if(windows,
                  [](const AutoCloseEntry& e) { return !e.closesAt(WindowCloseTime::BeforeUninstall); });
    // The closed windows may have held the foreground.
    if (run.session.backgroundWindow) platform::activateWindow(run.session.backgroundWindow.get());
}

// Phase 3: the language, when the script offers more than one.
void chooseLanguage(InstallRun& run) {
    LanguageTable& table = run.records().languages;
    // With a single language or in automatic mode no dialog appears, but the title and the repaint
    // below are still done for the language in force.
    if (table.names.size() > 1 && !run.session.automatic()) {
        if (!showLanguageDialog(run.session)) ExitInstaller(run.session, RunOutcome::Cancelled);
    }
    // The background's title fallback follows the language.
    run.session.background.defaultTitle = LanguageString(run.session, StringId::DefaultTitle);
    repaintBackground(run.session);
}

// Phases 4 to 6: the system and the user's rights.
void checkSystem(InstallRun& run) {
    const ScriptSettings& s = run.settings();
    if (run.session.script.install64BitRequested && !runsOn64BitWindows()) {
        // The exit is the same in both modes; an automatic run just ends without the box.
        if (!run.session.automatic())
            errorBox(run.session, LanguageString(run.session, StringId::Needs64BitWindows));
        ExitInstaller(run.session, RunOutcome::Failed);
    }
    // Both values are bit masks, so one shared bit is enough to refuse the system.
    if ((s.excludedSystems & osFamily()) != 0) {
        errorBox(run.session, fillMessage(LanguageString(run.session, StringId::SystemNotSupported),
                                          {platform::osName(OsNameNoServicePack | OsNameShort)}));
        ExitInstaller(run.session, RunOutcome::Failed);
    }
    // Rights that cannot be determined pass this check and the next one, so a user is not turned
    // away on a mere doubt. protectUninstallFolder assumes the opposite in that case.
    if (s.requiresAdministrator() && !isAdministrator(UnknownRights::AssumeAdministrator)) {
        errorBox(run.session, LanguageString(run.session, StringId::AdminRequired));
        ExitInstaller(run.session, RunOutcome::Failed);
    }
    if (s.recommendsAdministrator() && !isAdministrator(UnknownRights::AssumeAdministrator)) {
        if (!askOkCancel(run.session, LanguageString(run.session, StringId::AdminRecommended),
                         LanguageString(run.session, StringId::QuestionCaption)))
            ExitInstaller(run.session, RunOutcome::Cancelled);
    }
}

// Phase 7: the master product must be installed.
void checkMasterProduct(InstallRun& run) {
    ScriptSettings& s = run.settings();
    if (!s.has(ProductFlag::RequireMasterProduct)) return;
    // A blank master name means the product itself: the script then installs only over an existing
    // installation of the same name.
    const String master = s.masterProductName.isBlank() ? s.productName : s.masterProductName;
    String location;
    const bool installed = findPreviousInstall(master, location);
    // "<master>" as default directory asks for the master product's own folder. It is replaced in
    // the settings here, so this phase must run before chooseInstallDirectory, which would
    // otherwise take the marker for a path.
    const bool wantsLocation = s.defaultInstallDir.compareNoCase("<master>") == 0;
    if (installed && wantsLocation && !location.empty()) s.defaultInstallDir = location;
    // A master product without a recorded location is refused only when that location is needed as
    // the default directory.
    if (!installed || (wantsLocation && location.empty())) {
        errorBox(run.session,
                 fillMessage(LanguageString(run.session, StringId::MasterProductMissing), {master, master}));
        ExitInstaller(run.session, RunOutcome::Failed);
    }
}

// Phase 8: what an earlier installation of the product left in the system's list.
void findPreviousInstallation(InstallRun& run) {
    const ScriptSettings& s = run.settings();
    // Without uninstall support the previous values are not looked up, and chooseInstallDirectory
    // does not take the reinstall path.
    if (!s.has(ProductFlag::UninstallSupport)) return;
    RegistryKey key;
    // Unlike findPreviousInstall this asks for no uninstall command: a key that merely opens is
    // read.
    if (key.open(LocalMachine, join(String(kUninstallKeyPath), s.uninstallName).c_str(),
                 RegistryKey::ExistingOnly, RegistryKey::AccessRead) != RegistryKey::OpenFailed) {
        run.previousLocation = key.readText("InstallLocation");
        run.previousVersion = key.readText("DisplayVersion");
        run.previousSharedFiles = key.readText("SharedFiles");
        run.previousStartMenu = key.readText("ProductStartMenu");
    }
    // The product's own registry value is the second source, used when the uninstall key gave no
    // location. It supplies the folder alone; version, shared files and start menu stay as they
    // were read above.
    if (run.previousLocation.empty() && !s.installDirValue.empty()) {
        // The same form the registration writes the value in.
        const String path = installDirValuePath(s.installDirValue);
        if (!path.empty()) run.previousLocation = readPathValue(path.c_str());
    }
    // A recorded folder that has since been deleted does not count, so the run is then treated as
    // a first installation although previousLocation is filled.
    run.previousInstallExists = !run.previousLocation.empty() && folderExists(run.previousLocation);
}

// Phases 9 to 11: greeting, password, licence and readme.
void showIntroduction(InstallRun& run) {
    ScriptSettings& s = run.settings();
    if (!run.session.automatic() && !s.has(ProductFlag::NoGreeting)) {
        if (!showGreetingDialog(run.session, LanguageString(run.session, StringId::Greeting)))
            ExitInstaller(run.session, RunOutcome::Cancelled);
    }
    // Tested before the return for automatic mode below, so a script with a password asks for it
    // in automatic runs too.
    if (!s.installPassword.empty()) {
        // The page goes forward only with the exact password, so a wrong one leaves Cancel.
        if (!showPasswordDialog(run.session)) ExitInstaller(run.session, RunOutcome::Cancelled);
    }
    if (run.session.automatic()) return;
    // One row for each kind of text, so that licence and readme share the loop below; `texts` is a
    // reference, and the loop changes the settings through it.
    struct Pages {
        std::vector<String>& texts;
        StringId heading;
        bool (*show)(Session&, const String&, TextLayout);
        ProductFlag wide;
    };
    Pages pages[] = {
        {s.licenseTexts, StringId::LanguageLicense, &showLicenseDialog, ProductFlag::LicenseDialog2},
        {s.readmeTexts, StringId::LanguageReadme, &showReadmeDialog, ProductFlag::ReadmeDialog2}};
    for (Pages& page : pages) {
        // The language's own text goes in front of the script's texts in the settings themselves,
        // so writeGeneratedFiles sees it later. A second call of this function would insert it
        // again. If it is blank, the loop passes over it.
        page.texts.insert(page.texts.begin(), LanguageString(run.session, page.heading));
        const TextLayout layout = s.has(page.wide) ? TextLayout::Wide : TextLayout::WithPicture;
        for (const String& text : page.texts) {
            if (text.isBlank()) continue;
            // Placeholders are filled in a copy; the text in the settings keeps them.
            String shown = text;
            ReplacePlaceholders(run.session, shown);
            if (!page.show(run.session, shown, layout)) ExitInstaller(run.session, RunOutcome::Cancelled);
        }
    }
}

bool enoughSpace(InstallRun& run, String& shortage, StringId message) {
    String& dir = run.session.installDir();
    const char letter = driveLetter(dir);
    // Recorded before either return, so the driver does not work it out again in phase 13. Each
    // call recomputes it, because the user may have moved to another drive.
    run.requiredSpace = requiredSpace(run.session, letter);
    run.requiredSpaceKnown = true;
    // A path without a drive letter, such as a network share, is not measured and counts as having
    // room.
    if (letter == 0) return true;
    const int64_t free = freeSpace(dir);
    // Free space equal to the need is refused: with 100 bytes needed, 100 free fail and 101 pass.
    // `shortage` is filled only on failure.
    if (free > static_cast<int64_t>(run.requiredSpace)) return true;
    String text = LanguageString(run.session, message);
    // A language table of the project's own may lack the automatic mode's text.
    if (text.empty()) text = LanguageString(run.session, StringId::NotEnoughSpace);
    shortage = fillMessage(text, {String::fromSize(static_cast<int64_t>(run.requiredSpace)),
                                  String(&letter, 1), String::fromSize(free)});
    return false;
}

// The directory page's refusals of a folder, before anything is asked or made: the message that
// refuses it, or "" when the folder may be used.
String directoryRefusal(InstallRun& run, const String& dir) {
    const ScriptSettings& s = run.settings();
    const String badPath = String::formatted(
        "%s\r\n\r\n%s", LanguageString(run.session, StringId::InvalidDirectory).c_str(), dir.c_str());
    // The form of the path is settled first, since the tests below take the drive letter and the
    // folder from it.
    if (dir.empty() || !isAbsolutePath(dir) || !isValidPath(dir)) return badPath;
    const char letter = driveLetter(dir);
    if (letter != 0 && !platform::driveExists(dir))
        return fillMessage(LanguageString(run.session, StringId::DriveNotAvailable), {String(&letter, 1)});
    // Two tests for two forms: a share written as "\\server\share", and a drive letter that stands
    // for a network drive.
    if (s.has(ProductFlag::NoNetworkInstallDir) && (dir.startsWith("\\\\") || platform::isNetworkDrive(dir)))
        return LanguageString(run.session, StringId::NetworkDirectory);
    // A drive root such as "C:\" has three characters, so a folder below it is longer.
    if (dir.length() <= 3) return LanguageString(run.session, StringId::DriveRootDirectory);
    const String programFiles = specialFolder(SpecialFolder::ProgramFiles);
    if (samePath(dir, programFiles))
        return fillMessage(LanguageString(run.session, StringId::ProgramFilesDirectory), {programFiles});
    // The uninstaller never deletes the Windows folder's tree; nothing is installed as it either.
    if (samePath(dir, platform::windowsDirectory())) return badPath;
    if (s.has(ProductFlag::NoRemovableInstallDir) &&
        (platform::driveKind(dir) & (platform::DriveRemovable | platform::DriveCdRom)) != 0)
        return badPath;
    return String();
}

// One pass of the directory checks (phase 12, case 3); true when the directory is accepted.
bool acceptDirectory(InstallRun& run) {
    const ScriptSettings& s = run.settings();
    // A reference to the session's directory: the trimmed form is what the page shows again and
    // what the later phases use.
    String& dir = run.session.installDir();
    dir.trim();
    // Empty input gets no message; the page simply comes up again.
    if (dir.empty()) return false;
    if (const String refusal = directoryRefusal(run, dir); !refusal.empty()) {
        errorBox(run.session, refusal);
        return false;
    }
    String shortage;
    // Too little space is a question here, not a refusal: the user may answer yes and go on.
    // Automatic mode ends the run instead, in chooseInstallDirectory.
    if (!enoughSpace(run, shortage, StringId::NotEnoughSpace) &&
        !askYesNo(run.session, shortage, LanguageString(run.session, StringId::QuestionCaption)))
        return false;
    bool exists = false;
    {
        // The test can be slow on a network path.
        BusyCursor busy(run.session);
        // Looked up once and used twice: for the wording of the confirmation and to decide whether
        // the folder must be made.
        exists = folderExists(dir);
    }
    if (s.has(ProductFlag::ConfirmInstallDir)) {
        if (!askYesNo(run.session,
                      fillMessage(LanguageString(run.session, exists ? StringId::ConfirmExistingDirectory
                                                                     : StringId::ConfirmNewDirectory),
                                  {dir}),
                      LanguageString(run.session, StringId::DirectoryCaption)))
            return false;
    }
    // Made only after the user has agreed to it, so a "no" leaves no new folder behind.
    if (!exists && !createFolder(dir, run.createdFolders)) {
        // Read at once, before the calls below can replace the system's last error.
        const uint32_t error = platform::lastError();
        String text = LanguageString(run.session, StringId::CannotCreateFolder);
        text.append("\r\n").append(dir).append("\r\n\r\n").append(platform::systemErrorText(error));
        errorBox(run.session, text);
        return false;
    }
    File probe;
    // Creating a temporary file is the test for write access; it also covers a folder that was
    // there before.
    if (probe.open(dir, File::TempInDir | File::CreateNew) != FileErrorCode::Success) {
        errorBox(run.session,
                 fillMessage(LanguageString(run.session, StringId::DirectoryNotWritable), {dir}));
        return false;
    }
    // The name is copied while the file is open, and the deletion waits until it is closed, so the
    // probe itself does not hold the file.
    const String probeName = probe.name();
    probe.close();
    platform::systemDeleteFile(probeName.c_str());
    return true;
}

// Phase 12: where the product goes.
void chooseInstallDirectory(InstallRun& run) {
    ScriptSettings& s = run.settings();
    String& dir = run.session.installDir();
    // A default directory that starts with a registry root names a value holding the path. It
    // overrides a directory already in the session and returns before the reinstall decision, so
    // `reinstalling` is not set on this path.
    if (s.defaultInstallDir.startsWithNoCase("HKLM\\") || s.defaultInstallDir.startsWithNoCase("HKCU\\")) {
        // The leading backslash is added for readPathValue: "HKLM\Software\X" is passed as
        // "\HKLM\Software\X".
        dir = readPathValue((String("\\") + s.defaultInstallDir).c_str());
        if (dir.empty()) {
            errorBoxFormat(run.session, "Failed to obtain installation directory from \"%s\"",
                           s.defaultInstallDir.c_str());
            ExitInstaller(run.session, RunOutcome::Failed);
        }
        if (!folderExists(dir)) {
            errorBoxFormat(run.session, "Installation directory \"%s\" obtained from \"%s\" does not exist.",
                           dir.c_str(), s.defaultInstallDir.c_str());
            ExitInstaller(run.session, RunOutcome::Failed);
        }
        return;
    }
    if (s.has(ProductFlag::UninstallSupport) && run.previousInstallExists) {
        decideReinstall(run);
        return;
    }
    // A directory already in the session, such as one given with /d:, wins over the script's
    // default.
    if (dir.empty()) dir = s.defaultInstallDir;
    if (!run.session.automatic() && s.has(ProductFlag::AskInstallDir)) {
        // The loop ends with an accepted directory or with the end of the run; after a refusal the
        // page is shown again.
        for (;;) {
            if (!showDirectoryDialog(run.session)) ExitInstaller(run.session, RunOutcome::Cancelled);
            if (acceptDirectory(run)) break;
        }
    } else {
        // Nobody sees the directory page in automatic mode, so its refusals apply to the folder
        // given with /d: (or the default) here, and end the run.
        if (run.session.automatic()) {
            dir.trim();
            if (const String refusal = directoryRefusal(run, dir); !refusal.empty()) {
                errorBox(run.session, refusal);
                ExitInstaller(run.session, RunOutcome::Failed);
            }
        }
        createFolder(dir, run.createdFolders);
        // Nobody is asked in automatic mode, so a drive without room for the files ends the run
        // here, before anything is written, rather than in a half-written installation.
        String shortage;
        // Automatic mode is tested first, so other runs do not call enoughSpace here and the
        // driver works out the needed space in phase 13.
        if (run.session.automatic() && !enoughSpace(run, shortage, StringId::NotEnoughSpaceAutomatic)) {
            errorBox(run.session, shortage);
            ExitInstaller(run.session, RunOutcome::Failed);
        }
    }
}

}  // namespace halvorn
