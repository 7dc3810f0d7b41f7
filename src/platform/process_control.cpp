// Process creation and waiting over the Win32 calls.
#include "platform/process_control.h"

#include <windows.h>

#include <shellapi.h>

namespace halvorn::platform {

// Starts programs, either directly or through the shell, and lets the caller wait for them.
// startProcess hands over an owned process handle, which waitForProcess and processExitCode then
// borrow. A caller with windows can alternate short waits with pumpWaitingMessages, so that its
// windows keep responding. Any handle `process` held before is released first, so after a failure
// it is empty.
bool startProcess(const char* commandLine, const ProcessOptions& options, UniqueProcessHandle& process) {
    process.reset();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // ShowHidden is 0, the same as an unset field, so the flag has to tell the system that the
    // show value counts.
    if (options.showCommand != ShowDefault) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(options.showCommand);
    }
    DWORD creation = NORMAL_PRIORITY_CLASS;
    if (options.newConsole) creation |= CREATE_NEW_CONSOLE;
    if (options.priority == ProcessPriority::High)
        creation |= HIGH_PRIORITY_CLASS;
    else if (options.priority == ProcessPriority::Idle)
        creation |= IDLE_PRIORITY_CLASS;
    // A null directory lets the new process start in the caller's current one.
    const char* directory =
        options.workingDirectory && *options.workingDirectory ? options.workingDirectory : nullptr;
    String line(commandLine);  // the system may write into the command line
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.mutableData(), nullptr, nullptr, options.inheritHandles ? TRUE : FALSE,
                        creation, nullptr, directory, &startup, &info))
        return false;
    // Closing the handle does not stop the thread; it gives up our reference to it.
    CloseHandle(info.hThread);
    process.reset(info.hProcess);
    return true;
}

bool waitForProcess(ProcessHandle process, uint32_t milliseconds) {
    // False covers a timeout as well as a failed wait.
    return WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0;
}

bool processExitCode(ProcessHandle process, uint32_t& code) {
    DWORD value = 0;
    // While the process still runs, the call succeeds with STILL_ACTIVE (259), so wait for the end
    // first.
    if (!GetExitCodeProcess(process, &value)) return false;
    code = value;
    return true;
}

intptr_t shellExecute(const char* file, const char* parameters, const char* directory, const char* verb,
                      int showCommand) {
    auto empty = [](const char* text) { return !text || !*text; };
    // A null verb selects the file type's default action.
    HINSTANCE answer =
        ShellExecuteA(nullptr, empty(verb) ? nullptr : verb, file, empty(parameters) ? nullptr : parameters,
                      empty(directory) ? nullptr : directory, showCommand);
    // The HINSTANCE is a plain number here, not a module handle to be used or released.
    return reinterpret_cast<intptr_t>(answer);
}

void pumpWaitingMessages() {
    MSG msg;
    // The count is tested before the queue, so no message is removed beyond the hundredth. The
    // limit keeps a steadily filled queue from holding up the caller.
    for (int i = 0; i < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            // The quit message is already off the queue; posting it again with the same exit code
            // lets the main loop see it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace halvorn::platform
