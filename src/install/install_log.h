// Install.LOG: one section appended at the end of a run (or on a crash) with the header lines, the
// operation log and the error log; and telling the user how the installation ended.
#pragma once

#include "core/string.h"
#include "install/install_run.h"
#include "platform/crash_handler.h"

namespace halvorn {

// The installation directory joined with UninstallSubdir and "Install.LOG".
String installLogPath(const InstallRun& run);
// Appends text to a file, creating it when missing; retries while another process holds it.
bool appendToFile(const String& path, const String& text);
// Whether the log section is written at the end of a run (which tells the user how it ended) or
// for a crash (which asks nothing and counts as a new installation).
enum class LogOccasion { RunEnd, Crash };
void writeInstallLog(InstallRun& run, LogOccasion occasion, String errors);
// Appends the failure report of language string `messageId` for `path` with the text of the
// thread's last error to the run's error log.
void reportFailure(InstallRun& run, StringId message, const String& path);
void viewInstallLog(InstallRun& run);
// The crash hook of an installation: once the run is the crash context, the report goes into its
// log section. Returns 0, so the system's own handling follows.
long onInstallerCrash(const CrashRecord& record, void* context);

}  // namespace halvorn
