// Taking installed components out of the system again: font resources, self-registering
// libraries and type libraries.
#pragma once

namespace halvorn::platform {

// Removes the font resource of a file from the system's font table; false when it held none.
bool removeFontResource(const char* fileName);
// Tells every top-level window that the system's fonts changed (posted, nothing waits).
void broadcastFontChange();

// What calling a component's export came to.
enum class ComponentCall { NotLoaded, NoSuchExport, Called };
// Loads the library at `path` (its own imports resolved from its folder), calls its exported
// function `name` (an HRESULT function without arguments) when it has one, and frees it again.
ComponentCall callComponentExport(const char* path, const char* name);

// Unregisters the type library in the file at `path` with the identifier, versions, locale and
// system kind that the library itself states; false when it cannot be loaded or unregistered.
bool unregisterTypeLibrary(const char* path);

}  // namespace halvorn::platform
