// The checks of an installation before anything is written: the product's windows, the language,
// the system and the user's rights, the master product, an earlier installation, the introduction
// pages and the installation directory with the reinstall and upgrade decisions. Each refusal
// shows its message and ends the run through ExitInstaller; a test can run each phase with a
// session of its own under automation.
#pragma once

#include "install/install_run.h"

namespace halvorn {

// Whether the system's list of installed programs holds the product key with an uninstall
// command; `location` receives its "InstallLocation".
bool findPreviousInstall(const String& productKeyName, String& location);

// Phase 2: the product's windows are asked to close; only the uninstaller's entries stay listed.
void closeWindowsBeforeInstalling(InstallRun& run);
// Phase 3: the language, when the script offers more than one.
void chooseLanguage(InstallRun& run);
// Phases 4 to 6: the system and the user's rights.
void checkSystem(InstallRun& run);
// Phase 7: the master product must be installed.
void checkMasterProduct(InstallRun& run);
// Phase 8: what an earlier installation of the product left in the system's list.
void findPreviousInstallation(InstallRun& run);
// Phases 9 to 11: greeting, password, licence and readme.
void showIntroduction(InstallRun& run);
// The drive of the installation directory against the space the files need (which it records in
// the run); false with `message` filled in `shortage` when the free space is not above it.
bool enoughSpace(InstallRun& run, String& shortage, StringId message);
// One pass of the directory checks (phase 12, case 3); true when the directory is accepted.
bool acceptDirectory(InstallRun& run);
// Phase 12: where the product goes.
void chooseInstallDirectory(InstallRun& run);

}  // namespace halvorn
