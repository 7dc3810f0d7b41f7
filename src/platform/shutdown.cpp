// Shutdown, restart, log-off and suspend.
#include "platform/shutdown.h"

#include <windows.h>

#include "platform/library.h"
#include "platform/process.h"

namespace halvorn::platform {

// Ends or suspends the session through functions looked up at run time, so a missing one becomes a
// failed call with a last error. exitWindows turns the kind into flags and holds the shutdown
// privilege only around the system call; suspendSystem passes its arguments straight on and
// changes no privilege itself.
bool exitWindows(ExitKind kind, bool forceAll, uint32_t reason) {
    using ExitWindowsExFn = BOOL(WINAPI*)(UINT, DWORD);
    auto exitWindowsEx = reinterpret_cast<ExitWindowsExFn>(systemFunction("user32.dll", "ExitWindowsEx"));
    if (!exitWindowsEx) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    constexpr UINT kRestartApps = 0x40;  // EWX_RESTARTAPPS, Windows Vista and later
    UINT flags = EWX_LOGOFF;
    switch (kind) {
        case ExitKind::ShutDown:
            flags = EWX_SHUTDOWN;
            break;
        case ExitKind::PowerOff:
            flags = EWX_POWEROFF;
            break;
        case ExitKind::Restart:
            flags = EWX_REBOOT;
            break;
        case ExitKind::LogOff:
            flags = EWX_LOGOFF;
            break;
        case ExitKind::RestartApplications:
            flags = kRestartApps;
            break;
    }
    // Exactly one force flag joins the kind: Restart without forceAll gives EWX_REBOOT |
    // EWX_FORCEIFHUNG, 0x02 | 0x10 = 0x12.
    flags |= forceAll ? EWX_FORCE : EWX_FORCEIFHUNG;
    setPrivilege("SeShutdownPrivilege", PrivilegeState::Enabled);
    const BOOL ok = exitWindowsEx(flags, reason);
    // Read before the privilege is disabled, because that step may overwrite the last error the
    // caller needs.
    const DWORD error = GetLastError();
    setPrivilege("SeShutdownPrivilege", PrivilegeState::Disabled);
    SetLastError(ok ? 0 : error);
    return ok != FALSE;
}

bool suspendSystem(bool hibernate, bool force, bool disableWakeEvents) {
    using SetSuspendStateFn = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);
    auto suspend = reinterpret_cast<SetSuspendStateFn>(systemFunction("powrprof.dll", "SetSuspendState"));
    if (!suspend) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    return suspend(hibernate, force, disableWakeEvents) != FALSE;
}

}  // namespace halvorn::platform
