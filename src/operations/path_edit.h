// The installation directory on the search path: a PATH line in the boot drive's autoexec.bat,
// added by the installation and taken out by the uninstaller.
#pragma once

#include "core/string.h"
#include "operations/path_edit_rules.h"

namespace halvorn {

// Adds or removes the line for `installDir`; the report for the user when the batch file cannot be
// opened, else "". Failed writes are not reported.
String editPath(const String& installDir, PathEditDirection direction);

}  // namespace halvorn
