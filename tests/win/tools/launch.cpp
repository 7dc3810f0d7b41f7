// Starts a program with an exact command line and returns its exit code, so that end-to-end tests
// control quoting byte for byte: the command line comes from HALVORN_LAUNCH_COMMAND_LINE, and the
// program, when it differs from the command line's first token, from HALVORN_LAUNCH_APPLICATION.
#include <cstdio>

#include "core/string.h"
#include "platform/process.h"

int main() {
    halvorn::String commandLine;
    if (!halvorn::platform::environmentVariable("HALVORN_LAUNCH_COMMAND_LINE", commandLine)) {
        std::fputs("launch: HALVORN_LAUNCH_COMMAND_LINE is not set\n", stderr);
        return 125;
    }
    halvorn::String application;
    const bool haveApplication =
        halvorn::platform::environmentVariable("HALVORN_LAUNCH_APPLICATION", application);
    uint32_t exitCode = 0;
    if (!halvorn::platform::runAndWait(haveApplication ? application.c_str() : nullptr, commandLine.c_str(),
                                       exitCode)) {
        std::fputs("launch: the program could not be started\n", stderr);
        return 126;
    }
    return static_cast<int>(exitCode);
}
