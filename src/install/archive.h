// The archive phases of an installation: gathering the archive data (from the installer and its
// volume files), preparing the uninstall and shared folders, and the file phase that reads the
// entries and installs each file. Also the space the files will take on a drive.
#pragma once

#include <cstdint>

#include "install/install_run.h"

namespace halvorn {

// Bytes the archive's files occupy on the drive `driveLetter` (sizes rounded up to its clusters).
uint64_t requiredSpace(const Session& session, char driveLetter);
// Builds the archive data and checks its checksum (progress 3 to 25).
void loadArchive(InstallRun& run);
// Creates the uninstall subfolder and the shared folder (progress 26).
void prepareFolders(InstallRun& run);
// The file phase (progress 28 to 92): afterwards the run's lists are complete and the pending
// operations that target the new files are withdrawn.
void extractFiles(InstallRun& run);

}  // namespace halvorn
