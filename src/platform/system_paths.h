// The program's own path, the system's folders and the system's texts for error numbers.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn::platform {

// The full path of the program's own file; false (and `out` unchanged) when the system fails or
// the path is longer than 500 characters.
bool programPath(String& out);

// The system's message for an error number in the user's default language, without trailing
// white space: "" for 0 and for numbers the system has no text for, "Unknown" for 1124.
String systemErrorText(uint32_t code);
// The same for the calling thread's last error.
String lastSystemErrorText();

String windowsDirectory();
String systemDirectory();
// The system's temporary path without its trailing backslash; "c:\temp" when the system has none.
String tempDirectory();

}  // namespace halvorn::platform
