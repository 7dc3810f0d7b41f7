// The program's own path, the system's folders and error texts, as the system reports them.
#include "platform/system_paths.h"

#include <windows.h>

namespace halvorn::platform {
namespace {

constexpr DWORD kMaxProgramPath = 500;
// The number the system reports for some failures that have no useful text of their own.
constexpr uint32_t kUnknownErrorCode = 1124;

// Removes one trailing backslash, but keeps the one of a drive root ("c:\").
void dropTrailingBackslash(String& path) {
    if (path.length() > 3) path.removeTrailing('\\');
}

}  // namespace

bool programPath(String& out) {
    char buffer[kMaxProgramPath + 2] = {};
    DWORD n = GetModuleFileNameA(nullptr, buffer, kMaxProgramPath + 1);
    // A result that fills the buffer may have been cut.
    if (n == 0 || n > kMaxProgramPath) return false;
    out.assign(buffer, static_cast<int32_t>(n));
    return true;
}

String systemErrorText(uint32_t code) {
    if (code == 0) return String();
    if (code == kUnknownErrorCode) return String("Unknown");
    char* message = nullptr;
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&message), 0, nullptr);
    String text;
    if (n != 0 && message) text.assign(message, static_cast<int32_t>(n));
    if (message) LocalFree(message);
    text.trimRight();
    return text;
}

String lastSystemErrorText() {
    DWORD code = GetLastError();
    String text = systemErrorText(code);
    // Looking the text up must not disturb the error the caller may still inspect.
    SetLastError(code);
    return text;
}

String windowsDirectory() {
    char buffer[MAX_PATH + 1] = {};
    UINT n = GetWindowsDirectoryA(buffer, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return String();
    String path(buffer, static_cast<int32_t>(n));
    dropTrailingBackslash(path);
    return path;
}

String systemDirectory() {
    char buffer[MAX_PATH + 1] = {};
    UINT n = GetSystemDirectoryA(buffer, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return windowsDirectory() + "\\System32";
    String path(buffer, static_cast<int32_t>(n));
    dropTrailingBackslash(path);
    return path;
}

String tempDirectory() {
    char buffer[MAX_PATH + 2] = {};
    DWORD n = GetTempPathA(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH + 1) return String("c:\\temp");
    String path(buffer, static_cast<int32_t>(n));
    path.removeTrailing('\\');
    return path;
}

}  // namespace halvorn::platform
