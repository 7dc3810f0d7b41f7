// Opening the installation's folders to every user when the product asks for it, and closing the
// uninstall folder to everyone but administrators.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn {

// With GrantInstallDirRights in `productFlags`: grants Everyone full access to the folder,
// inherited below it, and logs "Granting rights to directory "<folder>"..." with "OK" or the
// failure's code and text.
void grantFolderRights(const String& folder, uint64_t productFlags, String& operationLog);

// In an elevated run: gives the uninstall folder (Uninstall.exe, Uninstall.DAT) an access list of
// its own that lets only administrators and the system write, so that no user can change what an
// administrator's uninstallation deletes or runs; logged like the grant. Left alone when the
// uninstall folder is the installation folder and the product opens that folder to every user
// (the log says so).
void protectUninstallFolder(const String& uninstallFolder, const String& installFolder, uint64_t productFlags,
                            String& operationLog);

}  // namespace halvorn
