// Process-wide services of the Win32 layer.
#include "platform/process.h"

#include <cstring>

#include <objbase.h>
#include <windows.h>

namespace halvorn::platform {

// Wraps services of the running process in plain calls: command line, environment, OLE, message
// pumping, privileges, child processes and simple output. The functions share no state of their
// own and can be called independently, though OLE's start and end belong together as a pair.
// Failures come back as false, and output parameters are written on success only. Handles opened
// here are closed before the function returns.
void exitProcess(int code) {
    ExitProcess(static_cast<UINT>(code));
}

String fullCommandLine() {
    return String(GetCommandLineA());
}

String commandLineTail() {
    const char* p = GetCommandLineA();
    // A quoted program name ends at the next quote, an unquoted one at the first blank or tab. So
    // `"C:\My App\a.exe"  /x` gives `/x`, although the path contains a blank.
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        // When the closing quote is missing, the text has ended already and the tail is empty.
        if (*p == '"') ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return String(p);
}

void* moduleInstance() {
    return GetModuleHandleA(nullptr);
}

uint32_t currentThreadId() {
    return GetCurrentThreadId();
}

bool environmentVariable(const char* name, String& value) {
    // Called without a buffer, the function returns the size needed including the terminator; the
    // second call returns the length without it. For the value `abc` that is n = 4 and got = 3.
    DWORD n = GetEnvironmentVariableA(name, nullptr, 0);
    if (n == 0) return false;
    String buffer;
    buffer.resize(static_cast<int32_t>(n));
    DWORD got = GetEnvironmentVariableA(name, buffer.mutableData(), n);
    // A result of n or more means the value grew between the two calls and did not fit.
    if (got == 0 || got >= n) return false;
    buffer.resize(static_cast<int32_t>(got));
    value = buffer;
    return true;
}

bool setEnvironmentVariable(const char* name, const char* value) {
    return SetEnvironmentVariableA(name, value) != 0;
}

void initializeOle() {
    (void)OleInitialize(nullptr);
}
void uninitializeOle() {
    OleUninitialize();
}

void pumpPendingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

uint32_t tickCount() {
    return GetTickCount();
}

void sleepMs(uint32_t ms) {
    Sleep(ms);
}

bool setPrivilege(const char* name, PrivilegeState state) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    bool ok = LookupPrivilegeValueA(nullptr, name, &tp.Privileges[0].Luid) != 0;
    if (ok) {
        // Attributes of 0 disable the privilege but leave it in the token, so it can be enabled
        // again later.
        tp.Privileges[0].Attributes = state == PrivilegeState::Enabled ? SE_PRIVILEGE_ENABLED : 0;
        // AdjustTokenPrivileges reports success even when the token does not hold the privilege;
        // the last error alone tells, so it has to be read directly after the call.
        ok = AdjustTokenPrivileges(token, FALSE, &tp, sizeof tp, nullptr, nullptr) != 0 &&
             GetLastError() == ERROR_SUCCESS;
    }
    CloseHandle(token);
    return ok;
}

// Blocks the calling thread without a time limit and without dispatching messages, so windows of
// this thread do not respond until the program ends.
bool runAndWait(const char* application, const char* commandLine, uint32_t& exitCode) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    String line(commandLine);  // the system may write into the command line
    if (!CreateProcessA(application, line.mutableData(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return false;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    // The caller gets neither handle, so both are closed here.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    exitCode = code;
    return true;
}

bool appendToFile(const char* path, const char* bytes, int32_t count) {
    // Append access without general write access makes the system put each write at the current
    // end of the file, even when others write to it at the same time.
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes, static_cast<DWORD>(count), &written, nullptr);
    CloseHandle(h);
    return ok && written == static_cast<DWORD>(count);
}

bool writeStandardError(const char* text) {
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    // Null means the process has no such stream, the invalid value that asking failed. The handle
    // belongs to the process and is not closed here.
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const auto length = static_cast<DWORD>(std::strlen(text));
    return WriteFile(h, text, length, &written, nullptr) && written == length;
}

}  // namespace halvorn::platform
