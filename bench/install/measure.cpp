// Starts a command line, waits for it and prints its wall time, exit code and peak memory, so the
// installation benchmark times every installer the same way from inside Wine (no Wine start-up).
//   measure COMMAND LINE...
// Everything after measure's own name is passed to CreateProcess unchanged; when the environment
// variable HALVORN_MEASURE_COMMAND_LINE is set, its value is the command line instead (callers that
// start measure through wine use it, since wine escapes the quotes inside arguments). Output:
//   wall_ms=812.4 exit=1 peak_private_kb=10432 peak_ws_kb=61220 samples=80
//
// Memory is sampled every few milliseconds while the child runs, because Wine answers a query
// about another process from its /proc status, which is gone once the process has ended, and
// gives its current private bytes (resident anonymous plus swapped) as the "peak" pagefile usage.
// So peak_private_kb is the highest private usage seen in any sample; peak_ws_kb is the largest
// peak working set reported (resident high-water mark, mapped files included). On Windows both
// are the real peaks.
#include <windows.h>
// psapi.h needs the types of windows.h first.
#include <psapi.h>

#include <cstdio>
#include <cwchar>

namespace {

// The part of our own command line after the program name, as the system parsed it.
const wchar_t* commandLineTail() {
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

struct Peaks {
    SIZE_T privateBytes = 0;
    SIZE_T workingSet = 0;
    unsigned samples = 0;
};

void sample(HANDLE process, Peaks& peaks) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return;
    SIZE_T privateBytes = counters.PrivateUsage;
    if (counters.PeakPagefileUsage > privateBytes) privateBytes = counters.PeakPagefileUsage;
    if (privateBytes > peaks.privateBytes) peaks.privateBytes = privateBytes;
    SIZE_T workingSet = counters.PeakWorkingSetSize;
    if (counters.WorkingSetSize > workingSet) workingSet = counters.WorkingSetSize;
    if (workingSet > peaks.workingSet) peaks.workingSet = workingSet;
    ++peaks.samples;
}

}  // namespace

int main() {
    // CreateProcessW may write into the command line: it gets a copy either way.
    wchar_t* commandLine = nullptr;
    const DWORD fromEnvironment = GetEnvironmentVariableW(L"HALVORN_MEASURE_COMMAND_LINE", nullptr, 0);
    if (fromEnvironment > 1) {
        commandLine =
            static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, fromEnvironment * sizeof(wchar_t)));
        if (!commandLine) return 3;
        GetEnvironmentVariableW(L"HALVORN_MEASURE_COMMAND_LINE", commandLine, fromEnvironment);
    } else {
        const wchar_t* tail = commandLineTail();
        const size_t length = std::wcslen(tail);
        commandLine = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(wchar_t)));
        if (!commandLine) return 3;
        std::wmemcpy(commandLine, tail, length + 1);
    }
    if (!*commandLine) {
        std::fputs("usage: measure COMMAND LINE...\n", stderr);
        return 2;
    }

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child)) {
        std::fprintf(stderr, "measure: cannot start the command (error %lu)\n", GetLastError());
        return 4;
    }
    CloseHandle(child.hThread);
    Peaks peaks;
    // 5 ms slices: short installs still get samples; the query itself costs a few microseconds.
    while (WaitForSingleObject(child.hProcess, 5) == WAIT_TIMEOUT) sample(child.hProcess, peaks);
    QueryPerformanceCounter(&end);
    sample(child.hProcess, peaks);  // Windows still answers for an ended process; Wine does not
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hProcess);

    const double wallMs =
        1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    std::printf("wall_ms=%.1f exit=%lu peak_private_kb=%llu peak_ws_kb=%llu samples=%u\n", wallMs, exitCode,
                static_cast<unsigned long long>(peaks.privateBytes / 1024),
                static_cast<unsigned long long>(peaks.workingSet / 1024), peaks.samples);
    HeapFree(GetProcessHeap(), 0, commandLine);
    return 0;
}
