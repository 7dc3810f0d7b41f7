// What the system says about itself: the version record (filled once), its name, the 32/64-bit
// situation of the process, file-system redirection, environment expansion and the local clock.
#pragma once

#include <cstdint>

#include "core/os_name.h"
#include "core/string.h"

namespace halvorn::platform {

// The version record, filled on first use and served from the cache afterwards.
const VersionRecord& versionInfo();
// The system's name: in full by default, else as the OsNameOptions bits shorten it.
String osName(uint32_t options = 0);

// Replaces %NAME% references through the system's expansion (result up to 31,999 characters);
// false and `text` unchanged when the system fails.
bool expandEnvironment(String& text);

// The answer of IsWow64Process for this process: 1 yes, 0 no, -1 when the function is missing or
// fails.
int wow64Process();
constexpr bool kIs64BitProcess = sizeof(void*) == 8;

// Switch the calling thread's file-system redirection off and back on; false when the functions
// are missing or fail.
bool disableWow64Redirection(void*& cookie);
bool revertWow64Redirection(void* cookie);

// Makes DateTime::now and utcOffsetMinutes ask the system's clock and time-zone information.
void installSystemClock();

}  // namespace halvorn::platform
