// System information above the platform layer: the family of the running Windows, the 32/64-bit
// decision, redirection, command tokens and the shell's change notifications.
#pragma once

#include <cstdint>

#include "core/os_name.h"
#include "core/string.h"
#include "platform/system_info.h"

namespace halvorn {

uint32_t osFamily();

// A 32-bit process on 64-bit Windows; false when the system cannot say.
bool isWow64();
// Whether the program runs on 64-bit Windows: the question the 32-bit program answers with
// isWow64. Every "is this a 64-bit system" decision goes through here, so the 64-bit build (which
// can only run on 64-bit Windows) answers it the same way the 32-bit one does under WOW64.
bool runsOn64BitWindows();

// Switch the calling thread's file-system redirection off and back on; false when the system
// cannot (no such functions, or they fail).
bool disableFsRedirection(void*& cookie);
bool revertFsRedirection(void* cookie);

// Removes the first token from `commandLine` and returns it: white space outside double quotes
// ends it (and goes with it); quoted parts keep their quotes, doubled quotes in them become one.
String firstCommandToken(String& commandLine);

// Shell notifications; false when the shell's function is missing.
bool notifyAssociationsChanged();
bool notifyFolderUpdated(const char* path);
// Whose desktop refreshDesktop means.
enum class DesktopOwner { CurrentUser, AllUsers };
bool refreshDesktop(DesktopOwner owner);

}  // namespace halvorn
