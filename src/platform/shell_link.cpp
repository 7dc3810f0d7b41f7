// The shell's link object (IShellLinkA) and its persistence (IPersistFile).
#include "platform/shell_link.h"

#include <windows.h>
// After windows.h, which they build on.
#include <objidl.h>
#include <shobjidl.h>

#include <vector>

namespace halvorn::platform {
namespace {

// CLSID_ShellLink, spelt out so that no GUID library is linked for one class.
constexpr GUID kShellLinkClass = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Longest text the link object hands back per field.
constexpr int kFieldChars = 1024;

// Leaves a failed result as the last error: its system error number when it carries one.
bool succeeded(HRESULT result) {
    if (SUCCEEDED(result)) return true;
    SetLastError(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result)
                                                            : static_cast<DWORD>(result));
    return false;
}

IShellLinkA* linkOf(const UniqueComObject& object) {
    return static_cast<IShellLinkA*>(object.get());
}

UniqueComObject createLinkObject() {
    void* link = nullptr;
    if (!succeeded(
            CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkA), &link)))
        return UniqueComObject();
    return UniqueComObject(link);
}

UniqueComObject persistenceOf(const UniqueComObject& link) {
    void* file = nullptr;
    if (!succeeded(linkOf(link)->QueryInterface(__uuidof(IPersistFile), &file))) return UniqueComObject();
    return UniqueComObject(file);
}

// The path in UTF-16 by the system code page; empty when it does not convert.
std::vector<wchar_t> widePath(const String& path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(n > 0 ? static_cast<size_t>(n) : 0);
    if (n <= 0 || MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n) != n) wide.clear();
    return wide;
}

}  // namespace

ShellLink::ShellLink() : link_(createLinkObject()) {}

bool ShellLink::set(const ShellLinkFields& fields) {
    IShellLinkA* link = linkOf(link_);
    if (!link) return false;
    bool ok = succeeded(link->SetPath(fields.target.c_str()));
    ok = succeeded(link->SetIconLocation(fields.iconFile.c_str(), fields.iconIndex)) && ok;
    if (!fields.arguments.empty()) ok = succeeded(link->SetArguments(fields.arguments.c_str())) && ok;
    if (!fields.workingDir.empty())
        ok = succeeded(link->SetWorkingDirectory(fields.workingDir.c_str())) && ok;
    return ok;
}

bool ShellLink::save(const String& path) {
    if (!link_) return false;
    const UniqueComObject file = persistenceOf(link_);
    if (!file) return false;
    const std::vector<wchar_t> wide = widePath(path);
    if (wide.empty()) return false;
    return succeeded(static_cast<IPersistFile*>(file.get())->Save(wide.data(), TRUE));
}

bool readShellLink(const String& path, ShellLinkFields& out) {
    const UniqueComObject link = createLinkObject();
    if (!link) return false;
    const UniqueComObject file = persistenceOf(link);
    const std::vector<wchar_t> wide = widePath(path);
    if (!file || wide.empty() ||
        !succeeded(static_cast<IPersistFile*>(file.get())->Load(wide.data(), STGM_READ)))
        return false;
    IShellLinkA* shell = linkOf(link);
    char text[kFieldChars + 1] = {};
    int index = 0;
    // The raw path keeps the target as it was set, without expanding environment variables.
    if (!succeeded(shell->GetPath(text, kFieldChars, nullptr, SLGP_RAWPATH))) return false;
    out.target = text;
    text[0] = '\0';
    if (!succeeded(shell->GetArguments(text, kFieldChars))) return false;
    out.arguments = text;
    text[0] = '\0';
    if (!succeeded(shell->GetWorkingDirectory(text, kFieldChars))) return false;
    out.workingDir = text;
    text[0] = '\0';
    if (!succeeded(shell->GetIconLocation(text, kFieldChars, &index))) return false;
    out.iconFile = text;
    out.iconIndex = index;
    return true;
}

}  // namespace halvorn::platform
