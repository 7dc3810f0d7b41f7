// The files an installation writes itself rather than takes from the archive: the background
// bitmap the uninstaller draws again, and the readme and licence texts of the script.
#pragma once

#include "install/install_run.h"

namespace halvorn {

// Writes them where option bits 15, 46 and 47 ask for them and records each for the uninstaller;
// ends with progress 98. A text that cannot be written is skipped without a report.
void writeGeneratedFiles(InstallRun& run);

}  // namespace halvorn
