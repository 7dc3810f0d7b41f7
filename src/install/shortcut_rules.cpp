// Shortcut decisions without system calls.
#include "install/shortcut_rules.h"

#include "core/message_format.h"
#include "core/os_name.h"
#include "core/path.h"

namespace halvorn {

String linkFilePath(const String& path) {
    // An ending appended here is found by this test, so a path passed through twice gains only
    // one.
    if (path.findText(".LNK", 0, String::TextNoCase) >= 0) return path;
    return path + ".LNK";
}

String linkWorkingDir(const String& workingDir) {
    String dir = workingDir;
    dir.trim();
    // Blanks are trimmed first so that they cannot hide the backslash. "C:\" becomes "C:" here and
    // gets its backslash back on the next line, because a bare "C:" means the current directory of
    // that drive.
    dir.removeTrailing('\\');
    if (dir.length() == 2 && dir[1] == ':') dir.appendChar('\\');
    return dir;
}

String recordWorkingDir(String workingDir, const String& installDir,
                        const std::function<bool(const String&)>& folderExists) {
    workingDir.trimAndUnquote();
    // Tested after trimming and unquoting, so a value of blanks or empty quotes gives the
    // installation directory without a call to folderExists.
    if (workingDir.empty() || !folderExists(workingDir)) return installDir;
    return workingDir;
}

String defaultShortcutName(const String& pattern, const String& target) {
    return fillMessage(pattern, {fileNamePart(target)});
}

String absoluteIcon(const String& icon, const String& uninstallFolder) {
    String path = icon;
    // An empty icon must not be resolved into a folder path: createShortcut takes empty to mean
    // that the target supplies the icon.
    if (!path.empty() && !isAbsolutePath(path)) resolveRelative(path, uninstallFolder);
    return path;
}

String shortcutLogLine(ShortcutPlace place, const String& name, const String& link) {
    const char* label = nullptr;
    switch (place) {
        case ShortcutPlace::Desktop:
            label = "Desktop Shortcut";
            break;
        case ShortcutPlace::DesktopFolder:
            label = "Desktop Folder Shortcut";
            break;
        case ShortcutPlace::StartMenu:
            label = "Start Menu Shortcut";
            break;
        case ShortcutPlace::Startup:
            label = "Startup Shortcut";
            break;
        case ShortcutPlace::ExtraFolder:
            label = "Shortcut";
            break;
        case ShortcutPlace::DriveRoot:
            label = "Root Shortcut";
            break;
        case ShortcutPlace::Uninstaller:
        case ShortcutPlace::UninstallerInDataFolder:
            return String::formatted("Uninstaller Shortcut >>> %s\r\n", link.c_str());
    }
    // Each place that gets this far needs a label, so a new enumerator needs its own case above.
    // The name Tool in the start menu gives "Start Menu Shortcut(Tool) >>> " followed by the link.
    return String::formatted("%s(%s) >>> %s\r\n", label, name.c_str(), link.c_str());
}

std::vector<UninstallRecord> shortcutRecords(ShortcutPlace place, const String& name,
                                             const std::vector<String>& links, ShortcutLife life) {
    std::vector<UninstallRecord> out;
    if (life == ShortcutLife::Permanent) return out;
    bool folders = false;
    switch (place) {
        case ShortcutPlace::Desktop:
        case ShortcutPlace::DesktopFolder:
        case ShortcutPlace::StartMenu:
            // A name with a sub-folder made that folder; the product's own folders are removed
            // by their own records.
            folders = name.find('\\') >= 0;
            break;
        case ShortcutPlace::ExtraFolder:
            folders = true;
            break;
        case ShortcutPlace::Startup:
        case ShortcutPlace::Uninstaller:
        case ShortcutPlace::UninstallerInDataFolder:
        case ShortcutPlace::DriveRoot:
            break;
    }
    // The links come before the folders. The start-menu name "Docs\Help" with two links gives four
    // records: both link files, then the folder of each.
    for (const String& link : links) out.push_back({link, UninstallFile});
    if (folders)
        for (const String& link : links) out.push_back({directoryPart(link), UninstallFolder});
    return out;
}

bool startMenuAlsoForCurrentUser(uint32_t osFamily, bool allUsers) {
    return allUsers && (osFamily & (OsWindows95 | OsWindows98)) != 0;
}

bool wantsRootShortcut(const String& target, char installDrive, bool usbRemovable) {
    return !target.empty() && installDrive != 0 && usbRemovable;
}

String rootShortcutPath(char driveLetter, const String& name) {
    // The lower-case ending satisfies linkFilePath, whose test ignores case, so createShortcut
    // does not append another.
    return String::formatted("%c:\\%s.lnk", driveLetter, name.c_str());
}

std::vector<InfoFile> infoFiles(const std::vector<String>& texts, const char* stem) {
    std::vector<InfoFile> out;
    int ordinal = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) continue;
        ++ordinal;
        // The position in the whole list counts, not just the number of texts in use. With stem
        // "readme", an empty text followed by a filled one gives "readme.txt", a filled one
        // followed by an empty one gives "readme1.txt", and filled, empty, filled gives
        // "readme1.txt" and "readme2.txt" for texts 0 and 2.
        const bool alone = ordinal == 1 && i + 1 == texts.size();
        out.push_back(
            {i, alone ? String::formatted("%s.txt", stem) : String::formatted("%s%d.txt", stem, ordinal)});
    }
    return out;
}

}  // namespace halvorn
