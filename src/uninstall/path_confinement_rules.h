// Which records of Uninstall.DAT the uninstaller acts on. The file is only as safe as the folder it
// lies in, so every path is normalised and must lie below a folder the installation's own records
// reach; every other record is refused with its reason.
#pragma once

#include <vector>

#include "core/string.h"
#include "format/script_records.h"

namespace halvorn {

enum class PathRefusal {
    None,
    Empty,
    Relative,      // not "X:\..." nor "\\server\share\..."
    DevicePrefix,  // "\\?\" or "\\.\"
    Nul,           // a NUL byte: the system would see only the text before it
    DotComponent,  // "." or ".." as a component
    BadCharacter,  // a character Windows refuses in a name, or a name ending in a point or space
    DeviceName,    // CON, NUL, COM1, ... with or without an extension
    OutsideRoots,  // not below any of the installation's folders
    IsRoot,        // one of those folders itself
    UnknownClassKey,
};

// The reason as the log line names it ("outside the installation's folders").
const char* pathRefusalText(PathRefusal refusal);

// Makes `path` the one form every check compares: "/" as "\", repeated backslashes as one (the
// two of a UNC name stay), no trailing backslash. None when the result is an absolute path made of
// ordinary names; otherwise the first reason it is not (and `path` is left half-normalised).
PathRefusal normaliseStoredPath(String& path);

// The folders a record may lie below. A folder that does not normalise, and a drive root, is
// never a root.
class ConfinementRoots {
public:
    void add(String folder);
    // The root that holds `path` (strictly below it), or null. `path` is normalised.
    const String* holderOf(const String& path) const;
    // Whether `path` (normalised) is one of the roots: a folder walk upwards stops there.
    bool isRoot(const String& path) const;
    const std::vector<String>& folders() const { return folders_; }

private:
    std::vector<String> folders_;
};

// A file record: normalised in place; None when it may be deleted. A shortcut file (".lnk") may
// lie anywhere, because the script's extra shortcut folders are not known to the uninstaller and
// a shortcut holds nothing of anyone's.
PathRefusal confineFileRecord(String& path, const ConfinementRoots& roots);
// A folder record: normalised in place; None when it lies strictly below a root.
PathRefusal confineFolderRecord(String& path, const ConfinementRoots& roots);
// A "!" record: only a class key that an association record names (its extension or type).
PathRefusal confineClassKey(const String& key, const std::vector<FileAssociation>& associations);

}  // namespace halvorn
