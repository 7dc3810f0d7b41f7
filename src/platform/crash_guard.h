// Running one step whose crash must not end the run: an exception that nothing inside the step
// handles ends the step instead of the process.
#pragma once

namespace halvorn::platform {

// Runs `work(context)` and returns true when it came to its end; false when a crash cut it short.
// What the step had begun stays as it was (nothing is unwound). One guard at a time, on the
// thread that runs the installation.
bool runCrashGuarded(void (*work)(void*), void* context);

}  // namespace halvorn::platform
