// Expanding folder and pattern sources: a walk of the folder the pattern starts at, in name order,
// so two builds of the same tree list the same files in the same order.
#include "builder/file_patterns.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace halvorn::builder {
namespace fs = std::filesystem;
namespace {

bool hasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

std::vector<std::string_view> namesOf(std::string_view path) {
    std::vector<std::string_view> names;
    size_t from = 0;
    while (from <= path.size()) {
        const size_t slash = std::min(path.find('/', from), path.size());
        if (slash > from) names.push_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return names;
}

// One folder or file name against one name of a pattern.
bool nameMatches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        for (size_t skip = 0; skip <= name.size(); ++skip)
            if (nameMatches(pattern.substr(1), name.substr(skip))) return true;
        return false;
    }
    if (name.empty()) return false;
    if (pattern[0] != '?' && pattern[0] != name[0]) return false;
    return nameMatches(pattern.substr(1), name.substr(1));
}

bool namesMatch(const std::vector<std::string_view>& pattern, size_t p,
                const std::vector<std::string_view>& path, size_t n) {
    if (p == pattern.size()) return n == path.size();
    if (pattern[p] == "**") {
        for (size_t skip = n; skip <= path.size(); ++skip)
            if (namesMatch(pattern, p + 1, path, skip)) return true;
        return false;
    }
    return n < path.size() && nameMatches(pattern[p], path[n]) && namesMatch(pattern, p + 1, path, n + 1);
}

bool inside(const fs::path& path, const fs::path& folder) {
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

class Walk {
public:
    Walk(fs::path root, std::string pattern, const std::vector<std::string>& excludes)
        : root_(std::move(root)), pattern_(std::move(pattern)), excludes_(excludes) {}

    void folder(const fs::path& dir, const std::string& relative, std::vector<MatchedFile>& out) {
        std::error_code error;
        const fs::path real = fs::canonical(dir, error);
        // A link back to a folder already being walked would never end.
        if (error || !visiting_.insert(real).second) return;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
            entries.push_back(*it);
        if (error) throw PatternError("cannot list the folder \"" + dir.string() + "\": " + error.message());
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.path().filename().string() < b.path().filename().string();
        });
        for (const fs::directory_entry& e : entries) {
            const std::string name = e.path().filename().string();
            const std::string path = relative.empty() ? name : relative + "/" + name;
            const fs::file_status status = fs::status(e.path(), error);
            if (fs::is_directory(status)) {
                if (excluded(path + "/")) continue;
                refuseLinkOutside(e);
                folder(e.path(), path, out);
            } else if (fs::is_regular_file(status)) {
                if (!patternMatches(pattern_, path) || excluded(path)) continue;
                refuseLinkOutside(e);
                out.push_back({e.path(), path});
            } else if (fs::is_symlink(e.symlink_status(error)) && patternMatches(pattern_, path) &&
                       !excluded(path)) {
                throw PatternError("the symbolic link \"" + e.path().string() + "\" leads nowhere");
            }
        }
        visiting_.erase(real);
    }

private:
    // A whole folder is left out when an exclude names everything below it ("build/**").
    bool excluded(const std::string& path) const {
        for (const std::string& x : excludes_) {
            if (patternMatches(x, path)) return true;
            if (path.back() == '/' && x.size() > 3 && x.ends_with("/**") &&
                patternMatches(x.substr(0, x.size() - 3), path.substr(0, path.size() - 1)))
                return true;
        }
        return false;
    }

    void refuseLinkOutside(const fs::directory_entry& e) const {
        std::error_code error;
        if (!e.is_symlink(error)) return;
        const fs::path target = fs::canonical(e.path(), error);
        if (error || !inside(target, root_))
            throw PatternError("the symbolic link \"" + e.path().string() +
                               "\" leads outside the project's folder" +
                               (error ? std::string() : " (to \"" + target.string() + "\")"));
    }

    fs::path root_;
    std::string pattern_;
    const std::vector<std::string>& excludes_;
    std::set<fs::path> visiting_;
};

}  // namespace

bool isPatternText(std::string_view source) {
    return hasWildcard(source) || source.ends_with('/') || source.ends_with('\\');
}

bool patternMatches(std::string_view pattern, std::string_view path) {
    return namesMatch(namesOf(pattern), 0, namesOf(path), 0);
}

std::vector<MatchedFile> expandSource(const fs::path& projectFolder, std::string source,
                                      const std::vector<std::string>& excludes) {
    std::replace(source.begin(), source.end(), '\\', '/');
    // The folder to walk: the names before the first one with a wildcard; the rest is matched
    // below it (a plain folder matches everything below it).
    const std::vector<std::string_view> names = namesOf(source);
    std::string base;
    std::string pattern;
    for (std::string_view n : names) {
        std::string& part = (pattern.empty() && !hasWildcard(n)) ? base : pattern;
        if (!part.empty()) part += '/';
        part += n;
    }
    if (pattern.empty()) pattern = "**";
    if (source.starts_with('/')) base.insert(base.begin(), '/');

    std::error_code error;
    fs::path root = fs::weakly_canonical(projectFolder.empty() ? fs::current_path() : projectFolder, error);
    const fs::path start = projectFolder / base;
    if (!fs::is_directory(start, error)) throw PatternError("\"" + start.string() + "\" is not a folder");
    Walk walk(root, pattern, excludes);
    std::vector<MatchedFile> out;
    walk.folder(start, "", out);
    // Names sort by their bytes across folders too ("a/b" before "a-b" would not hold per folder).
    std::sort(out.begin(), out.end(),
              [](const MatchedFile& a, const MatchedFile& b) { return a.relative < b.relative; });
    return out;
}

}  // namespace halvorn::builder
