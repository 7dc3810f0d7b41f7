// Making the product removable: the uninstaller program, the product's entry in the system's list
// of installed programs with everything the uninstaller reads back, and Uninstall.DAT.
#pragma once

#include "install/install_run.h"

namespace halvorn {

// Option bit 2 only. Failures go to the error log.
void registerUninstall(InstallRun& run);
void saveUninstallData(InstallRun& run);

}  // namespace halvorn
