// Creating the product's shortcuts through the shell's link object and recording them for the
// uninstaller; the decisions come from shortcut_rules.
#include "install/shortcuts.h"

#include "core/path.h"
#include "install/install_log.h"
#include "install/shortcut_rules.h"
#include "platform/crash_guard.h"
#include "platform/drives.h"
#include "platform/shell_link.h"
#include "platform/system_paths.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "startup/variables.h"
#include "system/file_system.h"
#include "system/system_folders.h"
#include "system/system_info.h"
#include "ui/user_messages.h"

namespace halvorn {
namespace {

constexpr const char* kDesktopIni = "Desktop.ini";
constexpr const char* kDesktopIconName = "Desktop Icon.ico";

// The choice between common and per-user folders for desktop, start menu and startup links all
// comes from here, so the three stay in agreement.
bool forAllUsers(const InstallRun& run) {
    return run.session.settings().shortcutsForAllUsers();
}

String desktopFolder(bool allUsers) {
    return specialFolder(allUsers ? SpecialFolder::CommonDesktop : SpecialFolder::Desktop);
}

String programsFolder(bool allUsers) {
    return specialFolder(allUsers ? SpecialFolder::CommonPrograms : SpecialFolder::Programs);
}

// What the phase keeps between records.
struct PhaseState {
    bool blankLineOwed = false;  // by the first uninstaller line, when the list had no records
    String desktopFolder;        // the product's folder on the desktop, once it is made
};

// Logs a created shortcut and records it for removal. The links must not be empty, because the log
// line takes the first one; callers come here only after a successful creation, which supplies at
// least that link. The log depends on DetailedLog, but the uninstall records do not.
void noteShortcut(InstallRun& run, PhaseState& state, ShortcutPlace place, const String& name,
                  const std::vector<String>& links, ShortcutLife life) {
    if (run.has(ProductFlag::DetailedLog)) {
        const bool uninstaller =
            place == ShortcutPlace::Uninstaller || place == ShortcutPlace::UninstallerInDataFolder;
        if (uninstaller && state.blankLineOwed) run.operationLog.append("\r\n");
        if (uninstaller) state.blankLineOwed = false;
        run.operationLog.append(shortcutLogLine(place, name, links.front()));
    }
    for (const UninstallRecord& r : shortcutRecords(place, name, links, life))
        run.uninstallFiles.add(r.path, r.kind);
}

// Creates one link and notes it, or reports it as not written.
void makeShortcut(InstallRun& run, PhaseState& state, ShortcutPlace place, const String& name,
                  const String& link, const ShortcutTarget& target, ShortcutLife life) {
    String linkFile;
    // createShortcut sets linkFile before anything can fail, so the failure report has a path to
    // name.
    if (createShortcut(link, target, linkFile))
        noteShortcut(run, state, place, name, {linkFile}, life);
    else
        reportFailure(run, StringId::CouldNotWrite, linkFile);
}

// Takes path, which includes the product's start-menu folder, apart from name, which does not.
// shortcutRecords looks for a backslash in name; given path instead, it would also record the
// product's own folder with each shortcut.
void makeStartMenuShortcut(InstallRun& run, PhaseState& state, ShortcutPlace place, const String& name,
                           const String& path, const ShortcutTarget& target, ShortcutLife life) {
    String linkFile;
    std::vector<String> links;
    if (createStartMenuShortcut(run, path, target, linkFile, links))
        noteShortcut(run, state, place, name, links, life);
    else
        reportFailure(run, StringId::CouldNotWrite, linkFile);
}

// The product's folder on the desktop, made and recorded the first time a record asks for it,
// with the folder icon of the script when it has one.
const String& productDesktopFolder(InstallRun& run, PhaseState& state) {
    if (!state.desktopFolder.empty()) return state.desktopFolder;
    const ScriptSettings& s = run.settings();
    const String folder = join(desktopFolder(forAllUsers(run)), s.desktopFolderName);
    // Remembered before the folder is created, so a failure is reported once and later records
    // neither retry it nor add the uninstall records again.
    state.desktopFolder = folder;
    if (!createFolder(folder))
        run.errorLog.appendFormat("Failed to create directory %s: %s\r\n\r\n", folder.c_str(),
                                  platform::lastSystemErrorText().c_str());
    const String ini = join(folder, kDesktopIni);
    run.uninstallFiles.add(ini, UninstallFile);
    run.uninstallFiles.add(folder, UninstallFolder);
    if (s.desktopFolderIcon.empty()) return state.desktopFolder;

    // The icon file is stored in the data folder and Desktop.ini refers to it by that path. If it
    // cannot be written, the function returns before Desktop.ini and the attributes are touched,
    // and the shortcuts still go into the plain folder.
    const String icon = join(run.dataFolder, kDesktopIconName);
    if (writeWholeFile(icon, s.desktopFolderIcon) != FileErrorCode::Success) {
        run.errorLog.appendFormat("Failed to create Desktop shortcut folder icon \"%s\"\r\n", icon.c_str());
        return state.desktopFolder;
    }
    writeIniValue(".ShellClassInfo", "IconFile", icon.c_str(), ini.c_str());
    writeIniValue(".ShellClassInfo", "IconIndex", "0", ini.c_str());
    run.uninstallFiles.add(icon, UninstallFile);
    // The shell reads Desktop.ini only in a folder marked as a system folder.
    changeAttributes(folder, platform::AttributeSystem, platform::AttributeSystem);
    // Comes after the writes above, since they are what creates Desktop.ini when it does not exist
    // yet.
    constexpr uint32_t kHiddenSystem = platform::AttributeHidden | platform::AttributeSystem;
    changeAttributes(ini, kHiddenSystem, kHiddenSystem);
    return state.desktopFolder;
}

// Steps 1 to 9 for one record.
void recordShortcuts(InstallRun& run, PhaseState& state, ShortcutRecord r) {
    Session& session = run.session;
    const ScriptSettings& s = run.settings();
    ExpandVariables(session, r.arguments);
    ExpandVariables(session, r.workingDir);
    ShortcutTarget link;
    link.workingDir =
        recordWorkingDir(r.workingDir, run.installDir(), [](const String& dir) { return folderExists(dir); });
    // Gets the arguments with their variables already expanded. Both values are copied into the
    // link only further down, so that the link holds whatever this call leaves in them.
    takeTargetFromArguments(r.arguments, r.target);
    // A target that does not come from the script, such as the uninstaller's path, is used
    // literally; expansion could alter a path that happens to look like a variable.
    if (r.fromScript) ExpandVariables(session, r.target);
    if (r.name.empty())
        r.name = defaultShortcutName(LanguageString(session, StringId::ShortcutNamePattern), r.target);
    link.target = r.target;
    link.arguments = r.arguments;
    link.icon = absoluteIcon(r.icon, run.dataFolder);
    const ShortcutLife life = r.permanent ? ShortcutLife::Permanent : ShortcutLife::Removable;

    // The places are independent of each other: one record can ask for several, and a failure in
    // one is reported without stopping the rest.
    if (r.desktop) {
        if (s.desktopFolderName.empty()) {
            String linkFile;
            if (createDesktopShortcut(run, r.name, link, linkFile))
                noteShortcut(run, state, ShortcutPlace::Desktop, r.name, {linkFile}, life);
            else
                reportFailure(run, StringId::CouldNotWrite, linkFile);
        } else {
            // A copy of the returned string, so it does not depend on the phase state afterwards.
            const String folder = productDesktopFolder(run, state);
            makeShortcut(run, state, ShortcutPlace::DesktopFolder, r.name, join(folder, r.name), link, life);
        }
    }
    if (r.startMenu)
        makeStartMenuShortcut(run, state, ShortcutPlace::StartMenu, r.name, join(s.productStartMenu, r.name),
                              link, life);
    if (r.startup) {
        const String startup =
            specialFolder(forAllUsers(run) ? SpecialFolder::CommonStartup : SpecialFolder::Startup);
        makeShortcut(run, state, ShortcutPlace::Startup, r.name, join(startup, r.name), link, life);
    }
    if (!r.extraFolder.empty()) {
        ExpandVariables(session, r.extraFolder);
        makeShortcut(run, state, ShortcutPlace::ExtraFolder, r.name, join(r.extraFolder, r.name), link, life);
    }
}

// The root shortcut's step, run under the crash guard.
void rootShortcut(void* context) {
    InstallRun& run = *static_cast<InstallRun*>(context);
    const ScriptRecords& records = run.records();
    ShortcutTarget link;
    link.target = records.rootShortcutTarget;
    ExpandVariables(run.session, link.target);
    String name = records.rootShortcutName;
    ReplacePlaceholders(run.session, name);
    ExpandVariables(run.session, name);
    PhaseState state;
    makeShortcut(run, state, ShortcutPlace::DriveRoot, name, rootShortcutPath(run.installDrive, name), link,
                 ShortcutLife::Removable);
}

}  // namespace

// Writes one link file through the shell. It sets linkFile first, so callers can name the file
// even when the result is false, and it replaces an existing link path's missing extension through
// linkFilePath.
bool createShortcut(const String& link, const ShortcutTarget& target, String& linkFile) {
    linkFile = linkFilePath(link);
    platform::ShellLink shellLink;
    if (!shellLink.created()) return false;
    platform::ShellLinkFields fields;
    fields.target = target.target;
    fields.iconFile = target.icon.empty() ? target.target : target.icon;
    fields.arguments = target.arguments;
    fields.workingDir = linkWorkingDir(target.workingDir);
    shellLink.set(fields);
    // Saving a link does not create folders, and a name such as "Docs\Help" needs its sub-folder
    // first.
    createParentFolder(linkFile);
    return shellLink.save(linkFile);
}

bool createDesktopShortcut(const InstallRun& run, const String& name, const ShortcutTarget& target,
                           String& linkFile) {
    return createShortcut(join(desktopFolder(forAllUsers(run)), name), target, linkFile);
}

// Reports success by the first link alone, and linkFile names that one. Created links are appended
// to linkFiles without clearing it, so the caller passes an empty list. The second link is an
// extra whose failure is not reported.
bool createStartMenuShortcut(const InstallRun& run, const String& path, const ShortcutTarget& target,
                             String& linkFile, std::vector<String>& linkFiles) {
    const bool allUsers = forAllUsers(run);
    const bool created = createShortcut(join(programsFolder(allUsers), path), target, linkFile);
    if (created) linkFiles.push_back(linkFile);
    if (startMenuAlsoForCurrentUser(osFamily(), allUsers)) {
        const String second = join(programsFolder(false), path);
        String secondFile;
        // When the common and the per-user folder are the same, a second link would only overwrite
        // the first and be recorded twice.
        if (!samePath(second, join(programsFolder(true), path)) && createShortcut(second, target, secondFile))
            linkFiles.push_back(secondFile);
    }
    return created;
}

// Must run before createShortcuts, which walks this list. The added records then follow the same
// path as the script's own, so the uninstaller's desktop shortcut also goes into the product's
// desktop folder when one is named. Each call appends again, so it should run once per
// installation.
void addInstallerShortcutRecords(InstallRun& run) {
    std::vector<ShortcutRecord>& list = run.records().shortcuts;
    if (run.has(ProductFlag::UninstallSupport) && run.has(ProductFlag::UninstallerDesktopShortcut)) {
        ShortcutRecord r;
        r.target = run.uninstallerPath;
        r.arguments = run.uninstallArgs;
        r.name = LanguageString(run.session, StringId::UninstallShortcutName);
        r.desktop = 1;
        list.push_back(std::move(r));
    }
    if (run.has(ProductFlag::LogShortcut)) {
        ShortcutRecord r;
        r.target = installLogPath(run);
        r.name = LanguageString(run.session, StringId::LogShortcutName);
        r.startMenu = 1;
        list.push_back(std::move(r));
    }
}

void createRootShortcut(InstallRun& run) {
    // Ordinary failures are already reported by makeShortcut inside the guarded step; this line
    // covers only a crash, after which the installation goes on.
    if (!platform::runCrashGuarded(rootShortcut, &run))
        run.errorLog.append("Crash while installing root shortcut.\r\n");
}

void createShortcuts(InstallRun& run) {
    Session& session = run.session;
    const ScriptSettings& s = run.settings();
    PhaseState state;
    // A blank line before the first shortcut line; with no records, the first uninstaller line
    // brings its own.
    state.blankLineOwed = run.records().shortcuts.empty();
    if (!state.blankLineOwed && run.has(ProductFlag::DetailedLog)) run.operationLog.append("\r\n");
    // Also covers the records added by addInstallerShortcutRecords, in list order.
    for (const ShortcutRecord& r : run.records().shortcuts) recordShortcuts(run, state, r);

    // These shortcuts bypass the record list, so no variables are expanded in the uninstaller's
    // path or arguments. Both use the same name, but in different folders.
    if (run.has(ProductFlag::UninstallSupport)) {
        const String name = LanguageString(session, StringId::UninstallShortcutName);
        ShortcutTarget uninstaller;
        uninstaller.target = run.uninstallerPath;
        uninstaller.arguments = run.uninstallArgs;
        if (run.has(ProductFlag::UninstallerShortcut))
            makeStartMenuShortcut(run, state, ShortcutPlace::Uninstaller, name,
                                  join(s.productStartMenu, name), uninstaller, ShortcutLife::Removable);
        if (run.has(ProductFlag::UninstallerShortcutInDataFolder))
            makeShortcut(run, state, ShortcutPlace::UninstallerInDataFolder, name, join(run.dataFolder, name),
                         uninstaller, ShortcutLife::Removable);
    }

    // The drive is queried only when there is a drive letter; 0 stands for none and makes the
    // whole test false.
    if (wantsRootShortcut(run.records().rootShortcutTarget, run.installDrive,
                          run.installDrive != 0 && platform::isUsbRemovableDrive(run.installDrive)))
        createRootShortcut(run);

    // Holds the phase to the script's minimum step time before the progress moves on.
    waitForStep(session, s.minimumStepTime);
    setProgress(session, 97);
}

}  // namespace halvorn
