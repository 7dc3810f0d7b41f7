// The installer's identity in Windows' eyes: its version resource (what a file's properties show)
// and its icon, written into the stub's resources before the payload goes in, so the uninstaller
// made from the installer carries both, and a signature added afterwards covers them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/icon_file.h"
#include "format/version_info.h"

namespace halvorn::builder {

struct Project;

// The stub's icon group that Explorer shows for the program, and the version resource's id.
constexpr uint16_t kInstallerIconGroup = 1;
constexpr uint16_t kVersionResourceId = 1;

// The version resource's texts from [product]: name, version, publisher, description, copyright
// and the file's description ("<name> Setup" unless the project gives one).
VersionInfo installerVersionInfo(const Project& project);

// Writes the version resource, and the project's icon in place of icon group 1 when it has one.
// A stub without any resource section gets no version resource (the real stub always has one for
// its icon and manifest); everything else that keeps the resources from being rewritten throws
// BuildError.
void writeInstallerIdentity(std::vector<uint8_t>& stub, const Project& project);

}  // namespace halvorn::builder
