// Making installed components known to the system and taking them out again: font resources,
// self-registering libraries, type libraries and the binding of executables to their imports.
#pragma once

namespace halvorn::platform {

// Adds the font resource of a file to the system's font table (a bare name is looked for in the
// fonts folder); false when the system took no font from it.
bool addFontResource(const char* fileName);
// Removes the font resource of a file from the system's font table; false when it held none.
bool removeFontResource(const char* fileName);
// Tells every top-level window that the system's fonts changed (posted, nothing waits).
void broadcastFontChange();

// What calling a component's export came to.
enum class ComponentCall { NotLoaded, NoSuchExport, Called };
// Loads the library at `path` (its own imports resolved from its folder), calls its exported
// function `name` (an HRESULT function without arguments) when it has one, and frees it again.
ComponentCall callComponentExport(const char* path, const char* name);

// Loads the type library in the file at `path` and registers it with that path and no help
// folder; false when it cannot be loaded or registered.
bool registerTypeLibrary(const char* path);
// Unregisters the type library in the file at `path` with the identifier, versions, locale and
// system kind that the library itself states; false when it cannot be loaded or unregistered.
bool unregisterTypeLibrary(const char* path);

// Whether binding records the bound imports (the 9x family cannot take them).
enum class BoundImports { Recorded, NotRecorded };
// Binds the executable at `path` to the DLLs it imports (the system's image-help service, loaded
// from the system folder); false when that service is missing or the binding failed.
bool bindImage(const char* path, BoundImports imports);

}  // namespace halvorn::platform
