// Loading system DLLs safely: never from the program's folder or the current folder.
#pragma once

#include "platform/unique_handle.h"

namespace halvorn::platform {

// Restricts the process's DLL search to the system folder where the system can do that, and
// takes the current folder out of the search. The first thing the program does.
void hardenDllSearch();

// Loads a system DLL by its full path in the system folder; empty when it is missing.
UniqueModule loadSystemLibrary(const char* name);

// A function of a system DLL, loading the DLL from the system folder when needed; nullptr when
// either is missing. Functions of kernel32 are looked up in the loaded kernel32. A DLL loaded here
// stays loaded for the rest of the process, since the function may be kept.
void* systemFunction(const char* dll, const char* function);

// Loads a DLL by bare name through the ordinary search, which looks beside the program first.
// Only for showing in tests what the safe forms above protect against.
UniqueModule loadLibraryByBareName(const char* name);

}  // namespace halvorn::platform
