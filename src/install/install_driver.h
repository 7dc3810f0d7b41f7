// The install driver: the one sequence an installation run follows, from the opened payload to
// the end of the process.
#pragma once

#include "startup/session.h"

namespace halvorn {

// Every end goes through ExitInstaller with exit code 1, the successful one too.
[[noreturn]] void runInstallation(Session& session);

}  // namespace halvorn
