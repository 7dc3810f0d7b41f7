// Safe DLL loading. Installers run elevated from download folders, where a DLL planted beside
// them would otherwise be loaded under a system DLL's name.
#include "platform/library.h"

#include <windows.h>

#include <cstring>

namespace halvorn::platform {
namespace {

HMODULE loadFromSystemFolder(const char* name) {
    char path[MAX_PATH + 64];
    UINT n = GetSystemDirectoryA(path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH || std::strlen(name) > 60) return nullptr;
    if (path[n - 1] != '\\') path[n++] = '\\';
    std::strcpy(path + n, name);
    // The full path alone decides; the altered search makes the DLL's own imports resolve from
    // its folder (the system folder) too.
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void hardenDllSearch() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Removes the current folder from the search on systems without the call above.
    using SetDllDirectoryFn = BOOL(WINAPI*)(LPCSTR);
    auto setDirectory = reinterpret_cast<SetDllDirectoryFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryA")));
    if (setDirectory) setDirectory("");
}

UniqueModule loadSystemLibrary(const char* name) {
    return UniqueModule(loadFromSystemFolder(name));
}

void* systemFunction(const char* dll, const char* function) {
    HMODULE module = nullptr;
    if (_stricmp(dll, "kernel32.dll") == 0 || _stricmp(dll, "user32.dll") == 0 ||
        _stricmp(dll, "advapi32.dll") == 0 || _stricmp(dll, "shell32.dll") == 0)
        module = GetModuleHandleA(dll);  // imported, hence already loaded from the system folder
    if (!module) module = loadFromSystemFolder(dll);
    if (!module) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(module, function));
}

UniqueModule loadLibraryByBareName(const char* name) {
    return UniqueModule(LoadLibraryA(name));
}

}  // namespace halvorn::platform
