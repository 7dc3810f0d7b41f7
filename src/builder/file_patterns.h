// A `[[files]]` source that names a folder or a pattern, expanded to the files it matches: walked
// in a fixed order, filtered by excludes, with symbolic links followed only inside the project.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::builder {

// Why a source cannot be expanded; the caller adds the file, line and key.
struct PatternError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One file a source matched: where its bytes are, and its path below the folder the source
// starts at ("sub/page.html", always with '/'), which becomes its installed name.
struct MatchedFile {
    std::filesystem::path source;
    std::string relative;
};

// Whether `source` names more than one file by its form: a wildcard ('*', '?') or a trailing
// slash. A source naming an existing folder without a slash is a folder too (see expandSource).
bool isPatternText(std::string_view source);

// `path` (folders separated by '/') against `pattern`: '*' and '?' stay within one folder name,
// a whole "**" name stands for any number of folders, none included. Bytes compare exactly.
bool patternMatches(std::string_view pattern, std::string_view path);

// The regular files `source` names, relative to `projectFolder`: a folder (every file below it),
// or a pattern whose leading names without wildcards give the folder to walk. `excludes` are
// patterns matched against the relative paths. Sorted by relative path, byte-wise. A symbolic link
// that leads outside `projectFolder` is refused with its path, unless excluded.
std::vector<MatchedFile> expandSource(const std::filesystem::path& projectFolder, std::string source,
                                      const std::vector<std::string>& excludes);

}  // namespace halvorn::builder
