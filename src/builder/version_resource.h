// The file version of a product's program file, read from its version resource, so a project need
// not repeat what the file already says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::builder {

// "major.minor.build.revision" from the fixed file information of the version resource of a PE
// file; nothing when the bytes are not a PE file or carry no version resource.
std::optional<std::string> peFileVersion(const std::vector<uint8_t>& file);

}  // namespace halvorn::builder
