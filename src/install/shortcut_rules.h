// The pure side of the shortcut phase: link file names, working folders, default names and icons,
// the log line and the uninstall records of each kind of shortcut, the root shortcut's path and
// the names of the generated readme and licence files.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/string.h"
#include "format/uninstall_data.h"

namespace halvorn {

// The link file of a shortcut path: ".LNK" appended unless the path already holds ".LNK" in any
// letter case (anywhere, as the installer has always tested it).
String linkFilePath(const String& path);

// The working folder a link stores: trimmed, one trailing backslash removed, and a bare drive
// ("C:") given its root backslash back. Empty for none.
String linkWorkingDir(const String& workingDir);

// A record's working folder once its variables are expanded: trimmed and unquoted; the
// installation directory when that leaves nothing or no existing folder.
String recordWorkingDir(String workingDir, const String& installDir,
                        const std::function<bool(const String&)>& folderExists);

// The name of a shortcut whose record names none: `pattern` (language string 38) filled with the
// file name of the target.
String defaultShortcutName(const String& pattern, const String& target);

// A relative icon file is relative to the uninstall folder; empty and absolute ones stay.
String absoluteIcon(const String& icon, const String& uninstallFolder);

// Where a shortcut goes; each place has its log line and its rule of what is recorded for removal.
enum class ShortcutPlace {
    Desktop,
    DesktopFolder,  // the product's folder on the desktop (DesktopFolderName)
    StartMenu,
    Startup,
    ExtraFolder,
    Uninstaller,              // the uninstaller's shortcut in the product's start-menu folder
    UninstallerInDataFolder,  // ... and in the uninstall folder
    DriveRoot,                // the root of the removable drive the product is installed on
};

// The operation-log line of a created shortcut; `name` is not part of the uninstaller's lines.
String shortcutLogLine(ShortcutPlace place, const String& name, const String& link);

// Whether a record's shortcuts are removed with the product.
enum class ShortcutLife { Removable, Permanent };

struct UninstallRecord {
    String path;
    UninstallEntryKind kind = UninstallFile;

    bool operator==(const UninstallRecord&) const = default;
};

// What the created links of one place leave for the uninstaller: nothing for a permanent record;
// otherwise every link, and the links' folders where the place's rule wants them (a name with a
// sub-folder on the desktop and in the start menu, always for an extra folder).
std::vector<UninstallRecord> shortcutRecords(ShortcutPlace place, const String& name,
                                             const std::vector<String>& links, ShortcutLife life);

// In all-users mode on Windows 95 and 98 a start-menu shortcut is made in the current user's
// programs folder as well. `osFamily` is a bit of OsFamily.
bool startMenuAlsoForCurrentUser(uint32_t osFamily, bool allUsers);

// A product installed on a removable drive on the USB bus gets a shortcut in the drive's root
// when the script names a target for it.
bool wantsRootShortcut(const String& target, char installDrive, bool usbRemovable);
// "R:\Name.lnk": the root shortcut of a product installed on a removable drive.
String rootShortcutPath(char driveLetter, const String& name);

// One generated readme or licence file: which text of the list it holds and its file name.
struct InfoFile {
    size_t text = 0;
    String name;

    bool operator==(const InfoFile&) const = default;
};
// The files for the non-empty texts of `texts`, in list order: "<stem>.txt" for a first non-empty
// text that is also the list's last element, else "<stem>N.txt" with N its place among the
// non-empty texts (from 1).
std::vector<InfoFile> infoFiles(const std::vector<String>& texts, const char* stem);

}  // namespace halvorn
