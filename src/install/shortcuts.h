// The shortcut phase of an installation: the product's shortcuts on the desktop (or in its folder
// there), in the start menu, the startup folder and extra folders, the uninstaller's shortcuts and
// the root shortcut of a removable drive, each logged and recorded for the uninstaller.
#pragma once

#include <vector>

#include "core/string.h"
#include "install/install_run.h"

namespace halvorn {

// What a link points to. An empty icon shows the target's own icon.
struct ShortcutTarget {
    String target;
    String arguments;
    String workingDir;
    String icon;
};

// Saves one link at `link` (".LNK" appended unless it is there; its folder made with its parents).
// `linkFile` receives the link file's path, also on failure. False with the reason as the last
// error.
bool createShortcut(const String& link, const ShortcutTarget& target, String& linkFile);
// The desktop of the run's shortcut mode joined with `name`.
bool createDesktopShortcut(const InstallRun& run, const String& name, const ShortcutTarget& target,
                           String& linkFile);
// The programs folder of the shortcut mode joined with `path`; on Windows 95 and 98 in all-users
// mode the current user's too. `linkFiles` receives the links that were saved; true when the first
// one was (the report then names `linkFile`, the first link's path).
bool createStartMenuShortcut(const InstallRun& run, const String& path, const ShortcutTarget& target,
                             String& linkFile, std::vector<String>& linkFiles);

// The records the driver adds before the phase: the uninstaller's desktop shortcut (option bits 2
// and 33) and the installation log's start-menu shortcut (option bit 59).
void addInstallerShortcutRecords(InstallRun& run);

// The root shortcut "X:\Name.lnk" of the installation drive to RootShortcutTarget, named by
// RootShortcutName (placeholders and variables filled in). A crash on the way is caught and
// reported in the error log; the phase goes on.
void createRootShortcut(InstallRun& run);

// The phase (status and progress 95 were set before it; ends with progress 97): every record of
// the shortcut list, the uninstaller's start-menu and uninstall-folder shortcuts, and the root
// shortcut. A failed shortcut goes to the error log and the phase goes on.
void createShortcuts(InstallRun& run);

}  // namespace halvorn
