// Starts a program with an exact command line and returns its exit code, so that end-to-end tests
// control quoting byte for byte: the command line comes from HALVORN_LAUNCH_COMMAND_LINE, and the
// program, when it differs from the command line's first token, from HALVORN_LAUNCH_APPLICATION.
// A Linux exit status keeps only 8 bits, so the full code (1603, 3010, ...) is also written as text
// to the file HALVORN_LAUNCH_EXIT_CODE names, when it is set.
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
    halvorn::String codeFile;
    if (halvorn::platform::environmentVariable("HALVORN_LAUNCH_EXIT_CODE", codeFile)) {
        if (std::FILE* f = std::fopen(codeFile.c_str(), "w")) {
            std::fprintf(f, "%u\n", static_cast<unsigned>(exitCode));
            std::fclose(f);
        }
    }
    return static_cast<int>(exitCode);
}
