// Opening the installation's folders to every user when the product asks for it.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn {

// With GrantInstallDirRights in `productFlags`: grants Everyone full access to the folder,
// inherited below it, and logs "Granting rights to directory "<folder>"..." with "OK" or the
// failure's code and text.
void grantFolderRights(const String& folder, uint64_t productFlags, String& operationLog);

}  // namespace halvorn
