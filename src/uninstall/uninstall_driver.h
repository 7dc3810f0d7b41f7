// The uninstall driver: removes a product that this program installed, in a fixed order of
// phases, after reading its registration and its Uninstall.DAT.
#pragma once

#include "core/string.h"

namespace halvorn {

struct Session;

// What the entry needs after a successful run: the folders for the self-removal and the address
// to notify.
struct UninstallOutcome {
    String installFolder;
    String uninstallSubdir;
    String notifyUrl;
};

// True (with `outcome` filled) when every phase ran and nothing failed. Declining the
// confirmation ends the process with exit code 1 here.
bool uninstallProduct(Session& session, const String& productName, UninstallOutcome& outcome);

}  // namespace halvorn
