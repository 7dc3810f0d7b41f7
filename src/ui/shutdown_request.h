// Ending the session when a run asks for a restart: the system's own request, or under
// automation a record that stands for it.
#pragma once

#include <cstdint>

namespace halvorn::ui {

// With the kinds, options and reasons of system/processes.h. Under automation the session is
// never ended: a "[restart]" record with the kind the system would be asked for, the options and
// the reason stands for the request, and the call succeeds. False (last error 87) for an unknown
// kind, in both cases.
bool requestShutdown(uint32_t kind, uint32_t options, uint32_t reason);

}  // namespace halvorn::ui
