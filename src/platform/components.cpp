// Font resources, component exports and type libraries on their way out.
#include "platform/components.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <oleauto.h>

#include "platform/library.h"
#include "platform/unique_handle.h"

namespace halvorn::platform {

bool addFontResource(const char* fileName) {
    return AddFontResourceA(fileName) != 0;
}

bool removeFontResource(const char* fileName) {
    return RemoveFontResourceA(fileName) != 0;
}

void broadcastFontChange() {
    PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
}

ComponentCall callComponentExport(const char* path, const char* name) {
    const UniqueModule module(LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module) return ComponentCall::NotLoaded;
    using ExportFn = HRESULT(STDAPICALLTYPE*)();
    auto function = reinterpret_cast<ExportFn>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module.get()), name)));
    if (function) function();
    return function ? ComponentCall::Called : ComponentCall::NoSuchExport;
}

namespace {

// oleaut32 is not among the program's imports: it comes from the system folder when needed.
using LoadTypeLibFn = HRESULT(STDAPICALLTYPE*)(LPCOLESTR, ITypeLib**);

LoadTypeLibFn typeLibLoader() {
    return reinterpret_cast<LoadTypeLibFn>(systemFunction("oleaut32.dll", "LoadTypeLib"));
}

// The path as the type library functions take it: UTF-16 from the system code page, at most
// MAX_PATH characters; false when it does not convert.
bool widePathOf(const char* path, wchar_t (&wide)[MAX_PATH + 1]) {
    return MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) != 0;
}

}  // namespace

bool registerTypeLibrary(const char* path) {
    using RegisterTypeLibFn = HRESULT(STDAPICALLTYPE*)(ITypeLib*, LPCOLESTR, LPCOLESTR);
    const LoadTypeLibFn loadTypeLib = typeLibLoader();
    auto registerLibrary =
        reinterpret_cast<RegisterTypeLibFn>(systemFunction("oleaut32.dll", "RegisterTypeLib"));
    if (!loadTypeLib || !registerLibrary) return false;
    wchar_t widePath[MAX_PATH + 1] = {};
    if (!widePathOf(path, widePath)) return false;
    ITypeLib* library = nullptr;
    if (FAILED(loadTypeLib(widePath, &library)) || !library) return false;
    const UniqueComObject owner(library);
    return SUCCEEDED(registerLibrary(library, widePath, nullptr));
}

bool unregisterTypeLibrary(const char* path) {
    using UnRegisterTypeLibFn = HRESULT(STDAPICALLTYPE*)(REFGUID, WORD, WORD, LCID, SYSKIND);
    const LoadTypeLibFn loadTypeLib = typeLibLoader();
    auto unregister =
        reinterpret_cast<UnRegisterTypeLibFn>(systemFunction("oleaut32.dll", "UnRegisterTypeLib"));
    if (!loadTypeLib || !unregister) return false;
    wchar_t widePath[MAX_PATH + 1] = {};
    if (!widePathOf(path, widePath)) return false;
    ITypeLib* library = nullptr;
    if (FAILED(loadTypeLib(widePath, &library)) || !library) return false;
    TLIBATTR* attributes = nullptr;
    bool done = false;
    if (SUCCEEDED(library->GetLibAttr(&attributes)) && attributes) {
        done = SUCCEEDED(unregister(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                                    attributes->lcid, attributes->syskind));
        library->ReleaseTLibAttr(attributes);
    }
    library->Release();
    return done;
}

bool bindImage(const char* path, BoundImports imports) {
    // imagehlp is not among the program's imports either; a missing one fails only the binding.
    using BindImageExFn = BOOL(WINAPI*)(DWORD, PCSTR, PCSTR, PCSTR, void*);
    auto bind = reinterpret_cast<BindImageExFn>(systemFunction("imagehlp.dll", "BindImageEx"));
    if (!bind) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }
    const DWORD flags = imports == BoundImports::NotRecorded ? 1 /* BIND_NO_BOUND_IMPORTS */ : 0;
    return bind(flags, path, nullptr, nullptr, nullptr) != FALSE;
}

}  // namespace halvorn::platform
