// Running programs, opening documents through the shell, the administrator check, ownership and
// access for everyone, and ending the session. Failures come back by result with the system error
// as the thread's last error; only runProcess with RunShowFailure reports anything (through the
// error display).
#pragma once

#include <cstdint>

#include "core/string.h"
#include "platform/process_control.h"
#include "platform/security.h"

namespace halvorn {

enum RunFlags : uint32_t {
    RunStartOnly = 0x0,  // start the program and return at once
    RunWait = 0x1,       // wait for the end and return the exit code
    RunNewConsole = 0x2,
    RunIdlePriority = 0x4,
    RunHighPriority = 0x8,  // wins over RunIdlePriority
    RunHidden = 0x10,
    RunMaximized = 0x20,      // wins over RunHidden and RunMinimized
    RunMinimized = 0x40,      // wins over RunHidden
    RunShowFailure = 0x80,    // an error message (error_display.h) when the program cannot start
    RunPumpMessages = 0x100,  // keep this thread's windows responsive while waiting
    RunInheritHandles = 0x200,
};

// Results of runProcess besides an exit code.
constexpr uint32_t kRunStartFailed = 0x80000000u;
constexpr uint32_t kRunNotWaited = 0x80000001u;  // also: the exit code could not be read

// The pause between message rounds while a process is waited for with RunPumpMessages.
constexpr uint32_t kMessageRhythmMs = 75;

// An empty working directory means the caller's.
uint32_t runProcess(const String& commandLine, uint32_t flags, const String& workingDirectory = String());

// An access-denied answer to the verb "open" (or none) is retried with "runas".
bool shellOpen(const String& file, const String& parameters, const String& directory, const String& verb,
               platform::ShowCommand showCommand);

String currentDirectory();

// What isAdministrator answers when the system cannot tell.
enum class UnknownRights { AssumeAdministrator, AssumeNotAdministrator };
// Never fails: the answer `whenUnknown` names when the system cannot tell.
bool isAdministrator(UnknownRights whenUnknown);

// With the take-ownership and restore privileges enabled for the call; the system error or 0.
uint32_t takeOwnership(const String& objectName, uint32_t objectType = platform::SecurityObjectFile);
// Takes ownership, then grants Everyone full access inherited by everything below.
uint32_t grantEveryoneFullAccess(const String& objectName,
                                 uint32_t objectType = platform::SecurityObjectFile);
// The same for a folder; ErrorPathNotFound when the folder does not exist.
uint32_t grantEveryoneFullAccessToFolder(const String& path);
// Whether a folder is there: it can be made the current folder, or that is refused for lack of
// access. The current folder is restored at once.
bool folderPresent(const String& path);

enum ShutdownKind : uint32_t {
    ShutdownShutDown = 0,
    ShutdownPowerOff = 1,
    ShutdownRestart = 2,
    ShutdownLogOff = 3,
    ShutdownSuspend = 4,
    ShutdownHibernate = 5,
    ShutdownRestartApplications = 6,  // Windows Vista and later; a plain restart before
};
enum ShutdownOptions : uint32_t {
    ShutdownForce = 0x1,
    ShutdownDisableWakeEvents = 0x2,  // suspend and hibernate only
};
// Planned, application, installation.
constexpr uint32_t kInstallationShutdownReason = 0x80040002u;

// The kind the system is asked for: restarting applications is a plain restart before Windows
// Vista. False (last error ErrorInvalidParameter) for a kind outside ShutdownKind.
bool effectiveShutdownKind(uint32_t& kind);
// Ends the session at once. The drivers ask through ui::requestShutdown, which automation records
// instead.
bool shutdownSystem(uint32_t kind, uint32_t options, uint32_t reason);

}  // namespace halvorn
