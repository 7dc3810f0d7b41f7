// The decisions of the uninstaller that need no system: reading the quoted lists the installation
// left in the product key, the order and the walks of folder and key removal, shared-file counts,
// firewall lines and the windows to close. The phases in removal_phases.cpp perform them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/string.h"
#include "format/registration.h"
#include "format/script_records.h"

namespace halvorn {

// One font of "ProductFonts": the name it is registered under and its file in the Fonts folder.
struct ProductFont {
    String name;
    String file;
};
// The pairs of quoted items, up to the first pair that is missing, unquoted or empty.
std::vector<ProductFont> parseProductFonts(String text);

// What lowering a shared file's reference count does.
struct SharedCountChange {
    enum Action { Write, DeleteValue, Leave };
    Action action = Leave;
    int32_t newCount = 0;
    // The count is used up: the file goes on to unregistering and deletion.
    bool release = false;
};
SharedCountChange lowerSharedCount(int64_t count);

// Longest path first; paths of equal length keep their order.
void sortFoldersLongestFirst(std::vector<String>& folders);
// One step up a folder walk: one trailing backslash goes, then the last component; a drive root
// keeps its backslash. False (and `path` unchanged) when there is no backslash to cut at.
bool cutLastComponent(String& path);
// One step up a registry key path below "Software\": one trailing backslash goes, then the last
// component with the backslash before it. False when the path holds no backslash.
bool registryParentPath(String& keyPath);

// "X:\" for a path that begins with a drive letter and a colon, "" otherwise.
String driveRootOf(const String& path);
// The installation folder joined with the uninstall subfolder, or the installation folder alone.
String uninstallFolderOf(const String& installFolder, const String& uninstallSubdir);
// The installation tree may be deleted unless it is the Program Files or the Windows folder
// (one trailing backslash ignored on each side, letter case ignored).
bool installTreeRemovable(const String& installFolder, const String& programFiles,
                          const String& windowsFolder);

// Progress while the listed files go: 11 to 93 over the list.
int listedFileProgress(int64_t index, int64_t count);

// A firewall line of Uninstall.DAT: exactly four non-empty fields separated by ";".
struct FirewallRule {
    bool isPort = false;
    int32_t port = 0;
    bool tcp = false;
    bool udp = false;
    String program;  // installer variables not yet replaced
};
std::optional<FirewallRule> parseFirewallLine(const String& line);

}  // namespace halvorn
