// The run state of one installation: the directories the driver decides, the decisions about an
// earlier installation, the two log texts and the lists the file phase builds for later phases.
// The install driver owns it and passes it to each phase.
#pragma once

#include <cstdint>
#include <vector>

#include "core/hash_table.h"
#include "core/string.h"
#include "format/uninstall_data.h"
#include "startup/session.h"
#include "ui/summary_dialog.h"

namespace halvorn {

struct InstallRun {
    explicit InstallRun(Session& s) : session(s) {}

    Session& session;

    ScriptSettings& settings() { return session.script.settings; }
    ScriptRecords& records() { return session.script.records; }
    bool has(ProductFlag f) const { return session.has(f); }

    // Written to Install.LOG at the end of the run; a non-empty error log means a partial failure.
    String operationLog;
    String errorLog;

    std::vector<uint8_t> uninstallerImage;

    // The installation directory lives in the session, where the installer variables read it;
    // these are derived from it once it is fixed.
    const String& installDir() const { return session.installDir(); }
    String dataFolder;       // installation directory joined with UninstallSubdir
    String uninstallerPath;  // data folder joined with UninstallerName
    String uninstallArgs;    // /u:"UninstallName"

    // The earlier installation of the product (option bit 2).
    String previousLocation;
    String previousVersion;
    String previousSharedFiles;
    // The SharedFiles text registered at the end: the earlier text as the shared-file counts
    // phase leaves it, with this run's entries appended.
    String sharedFilesText;
    String previousStartMenu;
    bool previousInstallExists = false;
    bool reinstalling = false;
    bool upgrading = false;

    uint64_t requiredSpace = 0;
    bool requiredSpaceKnown = false;
    char installDrive = 0;  // upper-case letter, 0 for none
    bool restartNow = false;
    // What the summary dialog offered and the user ticked; acted on at the very end.
    SummaryChoices finishChoices;

    // Built by the file phase, in entry order.
    std::vector<String> sharedFiles;  // destination path followed by its marker character
    std::vector<String> comServers;
    std::vector<String> typeLibraries;
    String fontText;
    // Lower-cased destinations of the files written directly (not scheduled for a restart).
    HashTable<String, bool> installedFiles;
    bool fontsRegistered = false;

    // What this run made that was not there before: the files (written where none stood) and
    // the folders (parents first, the installation directory among them). A run that meets a
    // damaged installer in its file phase removes them again.
    std::vector<String> createdFiles;
    std::vector<String> createdFolders;

    // The records for the uninstaller (Uninstall.DAT's file list).
    UninstallFileList uninstallFiles;
    // Texts of the association and firewall phases, for Uninstall.DAT.
    String associationText;
    String firewallText;
};

}  // namespace halvorn
