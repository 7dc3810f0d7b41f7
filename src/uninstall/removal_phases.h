// The uninstaller's removal phases: each undoes one kind of thing the installation made, reports
// failures of single items in the run's error log where that matters, and never stops the run.
#pragma once

#include <cstdint>
#include <vector>

#include "core/hash_table.h"
#include "core/string.h"
#include "format/registration.h"
#include "format/script_records.h"
#include "format/script_settings.h"
#include "format/uninstall_data.h"
#include "startup/session.h"
#include "system/registry.h"
#include "system/system_info.h"
#include "uninstall/path_confinement_rules.h"

namespace halvorn {

// The run state of one uninstallation, owned by the uninstall driver.
struct UninstallRun {
    explicit UninstallRun(Session& s) : session(s) {}

    Session& session;
    // The product's key below the system's uninstall key, open for reading and writing; phases
    // delete the values they have used up.
    RegistryKey productKey{Access::Write};
    String displayName;
    String installFolder;
    String uninstallFolder;
    uint64_t productFlags = 0;

    // Single failures; a run that ends with text here failed in part.
    String errorLog;
    // The files that could not be deleted, for the rewritten Uninstall.DAT.
    UninstallFileList uninstallFiles;
    // Filled by removeListedItems: ASCII-lower-cased paths of the deleted files, and the folder
    // records in file order.
    HashTable<String, bool> deletedFiles;
    std::vector<String> folders;
    // The folders the installation's records may lie below (see path_confinement_rules.h).
    ConfinementRoots roots;
    // Folder records of shortcuts outside those folders: removed when empty, never walked up from.
    std::vector<String> shortcutFolders;

    bool has(ProductFlag f) const { return hasFlag(productFlags, f); }
};

void restoreAssociations(const std::vector<FileAssociation>& records, const String& displayName);
void removeFonts(UninstallRun& run, const String& fontsText);
void releaseSharedFiles(UninstallRun& run, const String& sharedFilesText);
// Acts only on the records that path_confinement_rules.h accepts against `run.roots` (class keys:
// those the association records name); each refused record is reported with its line.
void removeListedItems(UninstallRun& run, const std::vector<String>& fileList,
                       const std::vector<FileAssociation>& associations);
void removeFolders(UninstallRun& run, std::vector<String> folders, const String& installFolder,
                   const String& uninstallFolder);
void removeStartMenuFolder(const String& startMenuText, DesktopOwner owner);
void removeProductRegistry(UninstallRun& run, const String& registryText);
// Withdraws the exceptions of the stored firewall lines through the same firewall connection the
// installer used; lines not of four non-empty fields and exceptions that are gone are left alone.
void removeFirewallRules(const Session& session, const std::vector<String>& lines);
void removeInstallTree(const String& installFolder);

}  // namespace halvorn
