// Ending the session: the system's exit-windows call and the power library's suspend.
#pragma once

#include <cstdint>

namespace halvorn::platform {

enum class ExitKind { ShutDown, PowerOff, Restart, LogOff, RestartApplications };

// Enables the shutdown privilege for the call and disables it again; `forceAll` closes every
// application, otherwise only hung ones are forced. `reason` is the system's reason code.
bool exitWindows(ExitKind kind, bool forceAll, uint32_t reason);

// "SetSuspendState" of powrprof.dll; false with last error ErrorNotImplemented when it
// is missing.
bool suspendSystem(bool hibernate, bool force, bool disableWakeEvents);

}  // namespace halvorn::platform
