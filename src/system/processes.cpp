// Programs, the shell, rights and the end of the session, above the platform layer.
#include "system/processes.h"

#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/process_control.h"
#include "platform/shutdown.h"
#include "system/error_display.h"
#include "system/system_info.h"

namespace halvorn {
namespace {

// Starts programs, opens files through the shell, changes the owner and access rights of objects,
// and suspends or ends the session. Option bits are translated into the platform layer's own
// values, and results come back as a number or a bool, with details mostly in the thread's last
// error. The rights functions build on each other: the folder form checks that the folder is
// there, then takes ownership, then widens the access list. Shutdown requests are first checked
// and adapted to the Windows version.
constexpr uint32_t kGenericAll = 0x10000000u;

int showCommandFor(uint32_t flags) {
    // The order decides when several flags are set: maximized wins over minimized, and minimized
    // over hidden.
    if (flags & RunMaximized) return platform::ShowMaximized;
    if (flags & RunMinimized) return platform::ShowMinimized;
    if (flags & RunHidden) return platform::ShowHidden;
    return platform::ShowDefault;
}

}  // namespace

// Gives the exit code when RunWait is set and the code can be read, kRunStartFailed when nothing
// was started, and kRunNotWaited otherwise.
uint32_t runProcess(const String& commandLine, uint32_t flags, const String& workingDirectory) {
    platform::setLastError(0);
    if (commandLine.empty()) {
        platform::setLastError(platform::ErrorInvalidParameter);
        return kRunStartFailed;
    }
    platform::ProcessOptions options;
    options.workingDirectory = workingDirectory.c_str();
    options.showCommand = showCommandFor(flags);
    options.newConsole = (flags & RunNewConsole) != 0;
    options.inheritHandles = (flags & RunInheritHandles) != 0;
    // High priority wins if both priority flags are set; with neither, the default of the options
    // stays.
    if (flags & RunHighPriority)
        options.priority = platform::ProcessPriority::High;
    else if (flags & RunIdlePriority)
        options.priority = platform::ProcessPriority::Idle;

    // Owns the handle only: leaving the function closes it but does not end the program, which
    // runs on when there was no wait.
    platform::UniqueProcessHandle process;
    if (!platform::startProcess(commandLine.c_str(), options, process)) {
        if (flags & RunShowFailure) {
            const String text = String("Unable to create process:\r\n") + commandLine;
            showError(text.c_str(), "Error");
        }
        return kRunStartFailed;
    }
    uint32_t result = kRunNotWaited;
    if (flags & RunWait) {
        // Takes effect only together with RunWait. Short waits alternate with handling messages,
        // so the windows of this thread keep responding; the plain wait below blocks the thread
        // until the program ends.
        if (flags & RunPumpMessages) {
            while (!platform::waitForProcess(process.get(), 1)) {
                platform::pumpWaitingMessages();
                platform::sleepMs(kMessageRhythmMs);
            }
        } else {
            platform::waitForProcess(process.get(), platform::kWaitForever);
        }
        uint32_t code = 0;
        if (platform::processExitCode(process.get(), code)) result = code;
    }
    return result;
}

bool shellOpen(const String& file, const String& parameters, const String& directory, const String& verb,
               platform::ShowCommand showCommand) {
    if (file.empty()) {
        platform::setLastError(platform::ErrorInvalidParameter);
        return false;
    }
    platform::setLastError(0);
    intptr_t answer = platform::shellExecute(file.c_str(), parameters.c_str(), directory.c_str(),
                                             verb.c_str(), showCommand);
    // The shell answers a refusal with the access-denied number itself.
    if (answer == platform::ErrorAccessDenied && (verb.empty() || verb.compareNoCase("open") == 0))
        answer =
            platform::shellExecute(file.c_str(), parameters.c_str(), directory.c_str(), "runas", showCommand);
    // The shell reports success by a number above 32: an answer of 5 leads to the second try, and
    // 42 from that one counts as opened. The last error is then cleared, as the shell may leave
    // one behind even on success.
    if (answer > 32) {
        platform::setLastError(0);
        return true;
    }
    return false;
}

String currentDirectory() {
    String path;
    return platform::currentDirectory(path) ? path : String();
}

// `whenUnknown` decides only when the query itself fails; a definite answer from the token stands.
bool isAdministrator(UnknownRights whenUnknown) {
    bool answer = false;
    if (platform::tokenIsAdministrator(answer)) return answer;
    return whenUnknown == UnknownRights::AssumeAdministrator;
}

uint32_t takeOwnership(const String& objectName, uint32_t objectType) {
    // Both privileges must be enabled before the owner is changed. If the account lacks them the
    // change is still tried, and its own result tells the outcome.
    platform::setPrivilege("SeTakeOwnershipPrivilege", platform::PrivilegeState::Enabled);
    platform::setPrivilege("SeRestorePrivilege", platform::PrivilegeState::Enabled);
    const uint32_t result = platform::setOwnerToProcessUser(objectName.c_str(), objectType);
    // Switched off again whether or not the change succeeded, so later work in this process does
    // not run with them.
    platform::setPrivilege("SeTakeOwnershipPrivilege", platform::PrivilegeState::Disabled);
    platform::setPrivilege("SeRestorePrivilege", platform::PrivilegeState::Disabled);
    // Disabling the privileges may have replaced the last error, so it is set to match the
    // returned number.
    platform::setLastError(result);
    return result;
}

uint32_t grantEveryoneFullAccess(const String& objectName, uint32_t objectType) {
    // Ownership brings the right to change the access list; without it the change may still be
    // allowed, so a refusal here does not end the attempt.
    takeOwnership(objectName, objectType);
    // Only this result is returned; the outcome of taking ownership is not reported.
    return platform::grantEveryoneAccess(objectName.c_str(), objectType, kGenericAll);
}

bool folderPresent(const String& path) {
    const String previous = currentDirectory();
    if (platform::setCurrentDirectory(path.c_str())) {
        platform::setCurrentDirectory(previous.c_str());
        return true;
    }
    // A folder that may not be entered counts as present, so grantEveryoneFullAccessToFolder still
    // goes on to change the rights of just such a folder.
    return platform::lastError() == platform::ErrorAccessDenied;
}

uint32_t grantEveryoneFullAccessToFolder(const String& path) {
    if (!folderPresent(path)) {
        platform::setLastError(platform::ErrorPathNotFound);
        return platform::ErrorPathNotFound;
    }
    return grantEveryoneFullAccess(path, platform::SecurityObjectFile);
}

// Changes `kind` in place, so the caller must go on with the changed value. The range check relies
// on ShutdownRestartApplications being the highest kind.
bool effectiveShutdownKind(uint32_t& kind) {
    if (kind > ShutdownRestartApplications) {
        platform::setLastError(platform::ErrorInvalidParameter);
        return false;
    }
    // Restarting applications is known from Windows Vista (6.0) on.
    if (kind == ShutdownRestartApplications && platform::versionInfo().major < 6) kind = ShutdownRestart;
    return true;
}

bool shutdownSystem(uint32_t kind, uint32_t options, uint32_t reason) {
    if (!effectiveShutdownKind(kind)) return false;
    const bool force = (options & ShutdownForce) != 0;
    switch (kind) {
        case ShutdownSuspend:
        case ShutdownHibernate:
            // Suspending and hibernating share one call and take no reason; the wake-event option
            // matters only here.
            return platform::suspendSystem(kind == ShutdownHibernate, force,
                                           (options & ShutdownDisableWakeEvents) != 0);
        case ShutdownShutDown:
            return platform::exitWindows(platform::ExitKind::ShutDown, force, reason);
        case ShutdownPowerOff:
            return platform::exitWindows(platform::ExitKind::PowerOff, force, reason);
        case ShutdownRestart:
            return platform::exitWindows(platform::ExitKind::Restart, force, reason);
        case ShutdownLogOff:
            return platform::exitWindows(platform::ExitKind::LogOff, force, reason);
        // Reached by ShutdownRestartApplications, and only on systems that know it, because the
        // check at the top has already replaced it on older ones.
        default:
            return platform::exitWindows(platform::ExitKind::RestartApplications, force, reason);
    }
}

}  // namespace halvorn
