// The builder's checks of the paths a project names: the names files are installed under, the
// files it reads (inside the project's folder unless the publisher allows others, regular files
// only, bounded before they are read).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::builder {

// Whether a project may name files outside its own folder (`--allow-outside`).
enum class OutsidePaths { Refused, Allowed };

// Texts, pictures, tables and patches a project names are this small at most.
constexpr std::uintmax_t kMaxProjectFileBytes = 64u << 20;

// What makes `name` (backslashes as separators) unusable as a name below the installation folder:
// absolute, a drive, "." or "..", an empty component, ":" or another character Windows refuses,
// a device name, a component ending in a point or blank. Nothing when it is fine.
std::optional<std::string> installedNameProblem(const std::string& name);

// Whether `path` (symbolic links followed, whether it exists or not) lies inside `folder`.
bool insideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

// Reads a regular file of at most `limit` bytes, checked before anything is read; BuildError
// naming the path otherwise.
std::vector<uint8_t> readRegularFile(const std::filesystem::path& path, std::uintmax_t limit);

}  // namespace halvorn::builder
