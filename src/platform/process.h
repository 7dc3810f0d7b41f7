// The running process: its command line, environment, threads, OLE and the exit.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn::platform {

[[noreturn]] void exitProcess(int code);
String fullCommandLine();
// The command line after the program name and the white space behind it, as a GUI program's
// entry receives it.
String commandLineTail();
void* moduleInstance();
uint32_t currentThreadId();
// False when the variable is not set.
bool environmentVariable(const char* name, String& value);
// Sets (or with a null value removes) a variable of this process, inherited by its children.
bool setEnvironmentVariable(const char* name, const char* value);
void initializeOle();
void uninitializeOle();
// Processes the window messages already waiting for this thread.
void pumpPendingMessages();
void sleepMs(uint32_t ms);
// Milliseconds since the system started (wraps after about 49 days).
uint32_t tickCount();

enum class PrivilegeState { Enabled, Disabled };
// Enables or disables a privilege in the process token; false when that fails.
bool setPrivilege(const char* name, PrivilegeState state);

// Starts a program with this exact command line and waits for it; false when it cannot start.
// Without an application the command line's first token names the program.
bool runAndWait(const char* application, const char* commandLine, uint32_t& exitCode);

// Appends bytes to a file, creating it when missing; for records that must survive a crash.
bool appendToFile(const char* path, const char* bytes, int32_t count);
// Writes to the process's standard error stream, where it has one (a GUI program started by a
// script does); false when it has none.
bool writeStandardError(const char* text);

}  // namespace halvorn::platform
