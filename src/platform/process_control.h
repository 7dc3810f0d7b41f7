// Starting programs and waiting for them, the shell's execute service and the message pump used
// while a wait keeps the program's windows alive.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "platform/unique_handle.h"

namespace halvorn::platform {

enum class ProcessPriority { Normal, Idle, High };

// Show commands with the system's values.
enum ShowCommand : int {
    ShowDefault = -1,  // leave the window to the started program
    ShowHidden = 0,
    ShowNormal = 1,
    ShowMaximized = 3,
    ShowMinimized = 6,
};

struct ProcessOptions {
    const char* workingDirectory = nullptr;  // null or empty: the caller's
    int showCommand = ShowDefault;
    ProcessPriority priority = ProcessPriority::Normal;
    bool newConsole = false;
    bool inheritHandles = false;
};

// A borrowed process handle (UniqueProcessHandle owns one).
using ProcessHandle = void*;

// Starts the command line (the system parses the program from it) and hands back the process
// handle; the thread handle is closed at once. False with the system error as the last error.
bool startProcess(const char* commandLine, const ProcessOptions& options, UniqueProcessHandle& process);
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
// True when the process has ended within `milliseconds` (or kWaitForever).
bool waitForProcess(ProcessHandle process, uint32_t milliseconds);
bool processExitCode(ProcessHandle process, uint32_t& code);

// The shell's execute service without an owner window; returns the system's answer, which is
// above 32 on success.
intptr_t shellExecute(const char* file, const char* parameters, const char* directory, const char* verb,
                      int showCommand);

// Dispatches up to 100 waiting messages of the calling thread; stops early when the queue is
// empty or a quit request is met (which is posted again for the program's own loop).
void pumpWaitingMessages();

}  // namespace halvorn::platform
