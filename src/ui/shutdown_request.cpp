// The restart request of a run, recorded under automation.
#include "ui/shutdown_request.h"

#include "platform/file_handle.h"
#include "system/processes.h"
#include "ui/automation.h"

namespace halvorn::ui {

bool requestShutdown(uint32_t kind, uint32_t options, uint32_t reason) {
    // Tested ahead of the automation switch, so an unknown kind fails in both modes and leaves no
    // record.
    if (!effectiveShutdownKind(kind)) return false;
    Automation& automation = Automation::instance();
    if (!automation.active()) return shutdownSystem(kind, options, reason);
    automation.record("restart", {{"kind", String::fromInt(static_cast<int32_t>(kind))},
                                  {"options", String::formatted("0x%X", options)},
                                  {"reason", String::formatted("0x%08X", reason)}});
    // Clears the last error, so that a caller reading it after the recorded request finds 0 and no
    // leftover from earlier calls.
    platform::setLastError(0);
    return true;
}

}  // namespace halvorn::ui
