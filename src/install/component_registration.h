// Making installed components known to the system: fonts and bound executables as the file phase
// writes them, COM servers and type libraries from the file phase's lists afterwards.
#pragma once

#include "install/install_run.h"

namespace halvorn {

// A font file written to the fonts folder: registered under its display name in the fonts key,
// added to the system's font table, and (unless permanent) listed for the uninstaller.
enum class FontLifetime { Removable, Permanent };
void registerFont(InstallRun& run, const String& displayName, const String& fileName, FontLifetime lifetime);
// Once after the file phase when a font was added: every top-level window hears of it.
void announceFontChange(InstallRun& run);

// Binds an executable just written to its imports, keeping its last-write time; logs the result.
bool bindExecutable(InstallRun& run, const String& path);

// The libraries of the COM server list register themselves ("DllRegisterServer").
void registerComServers(InstallRun& run);
// The files of the type library list are registered; each result is logged.
void registerTypeLibraries(InstallRun& run);

}  // namespace halvorn
