// Font resources, component exports and type libraries on their way out.
#include "platform/components.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <oleauto.h>

#include "platform/library.h"
#include "platform/unique_handle.h"

namespace halvorn::platform {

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

bool unregisterTypeLibrary(const char* path) {
    // oleaut32 is not among the program's imports: it comes from the system folder when needed.
    using LoadTypeLibFn = HRESULT(STDAPICALLTYPE*)(LPCOLESTR, ITypeLib**);
    using UnRegisterTypeLibFn = HRESULT(STDAPICALLTYPE*)(REFGUID, WORD, WORD, LCID, SYSKIND);
    auto loadTypeLib = reinterpret_cast<LoadTypeLibFn>(systemFunction("oleaut32.dll", "LoadTypeLib"));
    auto unregister =
        reinterpret_cast<UnRegisterTypeLibFn>(systemFunction("oleaut32.dll", "UnRegisterTypeLib"));
    if (!loadTypeLib || !unregister) return false;
    wchar_t widePath[MAX_PATH + 1] = {};
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH) == 0) return false;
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

}  // namespace halvorn::platform
