// Writing a finished file whole or not at all: the bytes go to a temporary name beside the target,
// which is renamed over the target only once everything is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace halvorn::builder {

// Throws BuildError (naming the path) when the file cannot be written; the temporary file is
// removed again in that case and the target is left as it was.
void writeFileAtomically(const std::filesystem::path& target, const std::vector<uint8_t>& bytes);

std::vector<uint8_t> readWholeFile(const std::filesystem::path& path);

}  // namespace halvorn::builder
