// Where the owned kernel, registry and module handles are released (window and graphics owners
// live in window_owners.cpp).
#include "platform/unique_handle.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <unknwn.h>

namespace halvorn::platform {

void FileHandleTraits::close(void* handle) {
    CloseHandle(static_cast<HANDLE>(handle));
}

void FindHandleTraits::close(void* handle) {
    const DWORD error = GetLastError();
    FindClose(static_cast<HANDLE>(handle));
    SetLastError(error);
}

void RegistryKeyTraits::close(void* key) {
    RegCloseKey(static_cast<HKEY>(key));
}

void ProcessHandleTraits::close(void* process) {
    CloseHandle(static_cast<HANDLE>(process));
}

void ModuleTraits::close(void* module) {
    FreeLibrary(static_cast<HMODULE>(module));
}

void ComObjectTraits::close(void* object) {
    static_cast<IUnknown*>(object)->Release();
}

}  // namespace halvorn::platform
