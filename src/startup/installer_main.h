// The installer's entry: start-up state, switches, the choice of mode and the common exit.
#pragma once

#include "core/string.h"
#include "startup/command_line.h"

namespace halvorn {

// Process-wide start-up state: set while the command line is parsed, read-only afterwards except
// the automatic mode and the installation directory, which later phases may change.
struct StartupState {
    const char* caption = "Halvorn Setup";
    void* instance = nullptr;
    void* smallIcon = nullptr;
    CommandLineOptions options;
    void* backgroundWindow = nullptr;
    void* progressWindow = nullptr;
};

StartupState& startupState();

// The entry after the runtime start-up. Never returns.
[[noreturn]] void InstallerMain(void* instance, const char* commandLineTail);

// Ends the run through the fatal path with the usage text. Never returns.
[[noreturn]] void ShowUsage(const char* message);

// Tears down the windows and OLE and ends the process. Never returns.
[[noreturn]] void ExitInstaller(int code);

}  // namespace halvorn
