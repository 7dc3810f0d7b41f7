// Special folders: shell service, then registry value, then fallback.
#include "system/system_folders.h"

#include "core/path.h"
#include "platform/folders.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "system/registry.h"

namespace halvorn {
namespace {

// The same path is used below both CurrentUser and LocalMachine; rowOf() picks the root.
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";

// These switches are shared by the whole process and are not locked. setSpecialFolderSources()
// sets both, and lookups read them afresh, as no folder is cached.
bool g_useShell = true;
bool g_useRegistry = true;

void dropTrailingBackslash(String& path) {
    // A path of three characters such as "C:\" keeps its backslash, because "C:" alone means the
    // current folder of that drive. "C:\Windows\" becomes "C:\Windows".
    if (path.length() > 3) path.removeTrailing('\\');
}

bool fromShell(int folderNumber, String& out) {
    if (!g_useShell || folderNumber < 0) return false;
    if (!platform::shellFolderPath(folderNumber, out)) return false;
    dropTrailingBackslash(out);
    // An empty answer from the shell counts as a failure, so the registry is asked next.
    return !out.empty();
}

String registryText(uint32_t root, const char* key, const char* value) {
    if (!g_useRegistry) return String();
    // The local cursor closes its key on return. A missing key, a missing value and a switched-off
    // registry all give an empty text, which sends the caller on to the next source.
    RegistryKey reg;
    if (reg.open(root, key, RegistryKey::ExistingOnly, RegistryKey::AccessRead) == RegistryKey::OpenFailed)
        return String();
    String text = reg.readText(value, "");
    // Expandable values come with their terminating zero.
    const int32_t zero = text.find('\0');
    if (zero >= 0) text.truncateAt(zero);
    dropTrailingBackslash(text);
    return text;
}

// One folder's sources. A null `key` means that there is no registry step.
struct FolderRow {
    int shellNumber;  // -1: the shell is not asked
    uint32_t root;
    const char* key;
    const char* value;
};

// The shell numbers are Windows CSIDL values and must not be renumbered. A shared folder takes its
// value from LocalMachine, where the per-user ones use CurrentUser.
FolderRow rowOf(SpecialFolder kind) {
    switch (kind) {
        case SpecialFolder::Desktop:
            return {16, CurrentUser, kShellFolders, "Desktop"};
        case SpecialFolder::Documents:
            return {5, CurrentUser, kShellFolders, "Personal"};
        case SpecialFolder::Favorites:
            return {6, CurrentUser, kShellFolders, "Favorites"};
        case SpecialFolder::Fonts:
            return {20, CurrentUser, kShellFolders, "Fonts"};
        case SpecialFolder::StartMenu:
            return {11, CurrentUser, kShellFolders, "Start Menu"};
        case SpecialFolder::Programs:
            return {2, CurrentUser, kShellFolders, "Programs"};
        case SpecialFolder::Startup:
            return {7, CurrentUser, kShellFolders, "Startup"};
        case SpecialFolder::AppData:
            return {26, CurrentUser, kShellFolders, "AppData"};
        case SpecialFolder::CommonDesktop:
            return {25, LocalMachine, kShellFolders, "Common Desktop"};
        case SpecialFolder::CommonDocuments:
            return {46, LocalMachine, kShellFolders, "Common Documents"};
        case SpecialFolder::CommonFavorites:
            return {31, LocalMachine, kShellFolders, "Common Favorites"};
        case SpecialFolder::CommonStartMenu:
            return {22, LocalMachine, kShellFolders, "Common Start Menu"};
        case SpecialFolder::CommonPrograms:
            return {23, LocalMachine, kShellFolders, "Common Programs"};
        case SpecialFolder::CommonStartup:
            return {24, LocalMachine, kShellFolders, "Common Startup"};
        case SpecialFolder::CommonAppData:
            return {35, LocalMachine, kShellFolders, "Common AppData"};
        case SpecialFolder::ProgramFiles:
            return {38, LocalMachine, kCurrentVersion, "ProgramFilesDir"};
        case SpecialFolder::CommonFiles:
            return {43, LocalMachine, kCurrentVersion, "CommonFilesDir"};
        case SpecialFolder::Media:
            return {-1, LocalMachine, kCurrentVersion, "MediaPath"};
        case SpecialFolder::DevicePath:
            return {-1, LocalMachine, kCurrentVersion, "DevicePath"};
        case SpecialFolder::WebRoot:
            return {-1, LocalMachine, "SOFTWARE\\Microsoft\\INetStp", "PathWWWRoot"};
        case SpecialFolder::SystemDir:
            break;
    }
    // The system folder has neither a shell number nor a registry value; specialFolder() handles
    // it before it gets here.
    return {-1, 0, nullptr, nullptr};
}

// The registry step of one folder, with the adjustments some of them need.
String fromRegistry(SpecialFolder kind, const FolderRow& row) {
    if (!row.key) return String();
    String path = registryText(row.root, row.key, row.value);
    switch (kind) {
        case SpecialFolder::CommonStartMenu:
        case SpecialFolder::CommonPrograms:
            if (path.empty()) {
                // "Common Startup" sits in the common start menu's Programs folder.
                path = registryText(LocalMachine, kShellFolders, "Common Startup");
                // Cutting one component from "C:\Menu\Programs\Startup" gives the programs folder,
                // "C:\Menu\Programs"; cutting a second gives the start menu, "C:\Menu".
                path = withoutLastComponent(path);
                if (kind == SpecialFolder::CommonStartMenu) path = withoutLastComponent(path);
            }
            break;
        case SpecialFolder::DevicePath: {
            // The variable is looked for in any case and anywhere in the value. 12 is the length
            // of "%SystemRoot%", so just the variable is replaced: "%SystemRoot%\inf" becomes
            // "C:\Windows\inf" when Windows is in "C:\Windows".
            const int32_t at = path.findText("%SystemRoot%", 0, String::TextNoCase);
            if (at >= 0) {
                String root("%SystemRoot%");
                // The variable is expanded in a string of its own, which leaves the rest of the
                // value untouched. If that fails, the path keeps the variable as it is.
                if (platform::expandEnvironment(root)) path.replaceRange(at, 12, root.c_str(), root.length());
            }
            break;
        }
        case SpecialFolder::WebRoot:
            // Here the whole path is expanded, so other variables in it are resolved too.
            platform::expandEnvironment(path);
            break;
        default:
            break;
    }
    return path;
}

// The last resort builds a path without checking that it exists. Derived folders go back through
// specialFolder(), so their base may still come from the shell or the registry. The recursion ends
// because the references form no circle, for example CommonStartup, Startup, Programs, StartMenu,
// Windows folder; a new case must keep it so.
String fallback(SpecialFolder kind) {
    const String windows = platform::windowsDirectory();
    switch (kind) {
        case SpecialFolder::Desktop:
            return join(windows, "Desktop");
        case SpecialFolder::Documents:
            return String("c:\\My Documents");
        case SpecialFolder::Favorites:
            return join(windows, "Favorites");
        case SpecialFolder::Fonts:
            return join(windows, "Fonts");
        case SpecialFolder::StartMenu:
            return join(windows, "Start Menu");
        case SpecialFolder::Programs:
            return join(specialFolder(SpecialFolder::StartMenu), "Programs");
        case SpecialFolder::Startup:
            return join(specialFolder(SpecialFolder::Programs), "StartUp");
        case SpecialFolder::AppData:
        case SpecialFolder::CommonAppData:
            // Both application data kinds share the common files folder, which itself may fall
            // back to the program files folder plus "Common Files".
            return specialFolder(SpecialFolder::CommonFiles);
        case SpecialFolder::CommonDesktop:
            return specialFolder(SpecialFolder::Desktop);
        case SpecialFolder::CommonDocuments:
            return specialFolder(SpecialFolder::Documents);
        case SpecialFolder::CommonFavorites:
            return specialFolder(SpecialFolder::Favorites);
        case SpecialFolder::CommonStartMenu:
            return specialFolder(SpecialFolder::StartMenu);
        case SpecialFolder::CommonPrograms:
            return specialFolder(SpecialFolder::Programs);
        case SpecialFolder::CommonStartup:
            return specialFolder(SpecialFolder::Startup);
        case SpecialFolder::ProgramFiles:
            return String("c:\\Program Files");
        case SpecialFolder::CommonFiles:
            return join(specialFolder(SpecialFolder::ProgramFiles), "Common Files");
        case SpecialFolder::Media:
            return join(windows, "Media");
        case SpecialFolder::DevicePath:
            return join(windows, "INF");
        case SpecialFolder::WebRoot:
            return String("c:\\Inetpub\\wwwroot");
        case SpecialFolder::SystemDir:
            // The NT family keeps its system files in "System32", the other Windows versions in
            // "System".
            return join(windows,
                        platform::versionInfo().platform == VersionRecord::WindowsNT ? "System32" : "System");
    }
    // A kind that the switch does not name gets the Windows folder itself.
    return windows;
}

}  // namespace

// The argument replaces both switches. With 0 neither source is asked, so folders come from
// fallback() and bootDriveLetter() answers 'C'.
void setSpecialFolderSources(uint32_t sources) {
    g_useShell = (sources & FolderFromShell) != 0;
    g_useRegistry = (sources & FolderFromRegistry) != 0;
}

String specialFolder(SpecialFolder kind) {
    if (kind == SpecialFolder::SystemDir) {
        // The platform call counts as a source as well: it is skipped only when both switches are
        // off, and then fallback() builds the path.
        String system = g_useRegistry || g_useShell ? platform::systemDirectory() : String();
        return system.empty() ? fallback(kind) : system;
    }
    const FolderRow row = rowOf(kind);
    String path;
    // The order matters: the shell's answer wins, the registry is read only without one, and
    // fallback() comes last, so the result is a usable text even when both sources fail.
    if (fromShell(row.shellNumber, path)) return path;
    path = fromRegistry(kind, row);
    if (!path.empty()) return path;
    return fallback(kind);
}

char bootDriveLetter() {
    const String bootDir =
        registryText(LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Setup", "BootDir");
    const char letter = bootDir[0];
    // A letter must be followed by a colon, so a network path such as "\\server\boot" does not
    // count as a drive. "c:\" gives 'C'; a value that does not fit leads to the default 'C' below.
    if (bootDir[1] == ':' && ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')))
        return asciiUpper(letter);
    return 'C';
}

}  // namespace halvorn
