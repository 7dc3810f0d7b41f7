// `halvorn inspect`: reads an installer through the stub's read sequence and prints what it carries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn::builder {

// The bytes of a volume file by its name ("setup2.VOV"), or nothing when there is no such file.
using VolumeFiles = std::function<std::optional<std::vector<uint8_t>>(const std::string& name)>;

// Volume files looked up in the folder of `installer`.
VolumeFiles volumesBeside(const std::filesystem::path& installer);

// Prints the header, every setting, every record list, the languages, the volume files and the
// file table, and verifies every checksum. Returns 0 for a sound installer, else the
// damaged-installer code the stub would report (1 for the fixed messages: no installation data,
// newer engine, and a volume file that is missing or carries the wrong identifier, for which the
// stub would ask the user). Without a volume source a split archive is reported but not read.
int inspectInstaller(const std::vector<uint8_t>& file, std::ostream& out, const VolumeFiles& volumes = {});

}  // namespace halvorn::builder
