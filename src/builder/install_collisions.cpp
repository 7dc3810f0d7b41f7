// Finding files that install to the same place, by the name Windows would resolve.
#include "builder/install_collisions.h"

#include <string>
#include <unordered_map>

#include "builder/build_error.h"
#include "format/archive.h"

namespace halvorn::builder {
namespace {

// Where a file lands: its kind (each kind has its own folder) and its name as the file system
// compares it. Letter case folds for ASCII only, like the names the system's own tables fold.
std::string landingKey(const ProductFile& f) {
    int32_t folder = f.entry.kind;
    // A startup program and a file replaced only by a newer one land in the installation folder too.
    if (folder == storedValue(DestinationKind::StartupProgram) ||
        folder == storedValue(DestinationKind::InstallDirIfNewer))
        folder = storedValue(DestinationKind::InstallDirFile);
    std::string key =
        std::to_string(folder) + (hasFlag(f.entry.flags, EntryFlag::ToUninstallDir) ? "u:" : ":");
    // A destination path of its own replaces the kind's folder; one that ends in a backslash is a
    // folder the file keeps its name in.
    std::string name = f.entry.name.std();
    if (!f.entry.target.empty()) {
        const std::string& target = f.entry.target.std();
        name = target.ends_with('\\') || target.ends_with('/') ? target + name : target;
        key = "path:";
    }
    bool slash = false;
    for (char c : name) {
        if (c == '/' || c == '\\') {
            // "a\\b" and "a\b" name the same file.
            if (!slash) key += '\\';
            slash = true;
            continue;
        }
        slash = false;
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

}  // namespace

void refuseInstallCollisions(const std::vector<ProductFile>& files) {
    std::unordered_map<std::string, const ProductFile*> seen;
    for (const ProductFile& f : files) {
        const auto [it, added] = seen.emplace(landingKey(f), &f);
        if (added) continue;
        const ProductFile& first = *it->second;
        throw BuildError(f.where + ": \"" + f.source.string() + "\" installs as \"" + f.entry.name.std() +
                         "\", where " + first.where + " already installs \"" + first.source.string() +
                         "\" (as \"" + first.entry.name.std() + "\")");
    }
}

}  // namespace halvorn::builder
