// The deletions phase: files of earlier versions that the script names by pattern and by a
// condition on their date or size, removed before the product's files are written.
#pragma once

#include "install/install_run.h"

namespace halvorn {

void runDeletions(InstallRun& run);

}  // namespace halvorn
