// Shell links (".lnk" files) through the shell's link object: made with a target, arguments,
// working folder and icon, and read back. OLE must be initialised on the calling thread.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "platform/unique_handle.h"

namespace halvorn::platform {

struct ShellLinkFields {
    String target;
    String arguments;   // empty: none
    String workingDir;  // empty: none
    String iconFile;    // the file whose icon the link shows
    int32_t iconIndex = 0;

    bool operator==(const ShellLinkFields&) const = default;
};

// A new link in the making. Failures leave the reason as the last error (the system's error
// number, or the COM result where it names none).
class ShellLink {
public:
    // Creates the shell's link object in this process.
    ShellLink();
    // False when the system has no link object to give.
    bool created() const { return static_cast<bool>(link_); }
    // The target and the icon always; arguments and working folder only when not empty.
    bool set(const ShellLinkFields& fields);
    // Writes the link file at `path` (converted to UTF-16 by the system code page), replacing one
    // that is there. The folder must exist.
    bool save(const String& path);

private:
    UniqueComObject link_;
};

// The fields of the link file at `path`; false when it cannot be loaded.
bool readShellLink(const String& path, ShellLinkFields& out);

}  // namespace halvorn::platform
