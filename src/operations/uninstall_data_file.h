// Uninstall.DAT on disk: written at the end of an installation, read at the start of an
// uninstallation (its messages and windows go into the run's language table and window list).
#pragma once

#include "core/string.h"
#include "format/uninstall_data.h"
#include "system/file_error.h"

namespace halvorn {

struct Session;

// Writes `folder`\Uninstall.DAT from the list, the current language's messages, the session's
// window list and the two texts; true when the whole file was written.
bool writeUninstallData(Session& session, const String& folder, const UninstallFileList& files,
                        const String& associationText, const String& firewallText);

// Reads the file; on Success fills `out`, stores its messages as language 0 of the session's
// language table (which becomes the current language) and appends its windows to the session's
// window list.
FileErrorCode readUninstallData(Session& session, const String& path, UninstallDataContents& out);

}  // namespace halvorn
