// The reference counts of shared files in the system's SharedDLLs key, kept in step with the
// SharedFiles text that the uninstall registration stores and the uninstaller lowers them by.
#pragma once

#include "install/install_run.h"

namespace halvorn {

// Option bit 2 only; after the file phase. A reinstallation first takes back the counts of the
// earlier installation's SharedFiles text, then every shared file of this run counts once more.
void updateSharedCounts(InstallRun& run);

}  // namespace halvorn
