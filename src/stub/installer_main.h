// The installer's entry: the command line, the choice between installing and uninstalling, and
// the session both runs share.
#pragma once

namespace halvorn {

// The entry after the runtime start-up. Never returns.
[[noreturn]] void InstallerMain(void* instance, const char* commandLineTail);

}  // namespace halvorn
