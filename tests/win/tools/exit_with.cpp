// exit_with CODE [PAUSE_MS] [FILE]: waits PAUSE_MS milliseconds, writes its current folder to
// FILE when one is named, then exits with CODE (decimal or 0x hexadecimal).
#include <cstdlib>

#include "core/string.h"
#include "platform/file_system.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    if (argc < 2) return 125;
    const auto code = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 0));
    if (argc > 2) halvorn::platform::sleepMs(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    if (argc > 3) {
        halvorn::String folder;
        halvorn::platform::currentDirectory(folder);
        halvorn::platform::appendToFile(argv[3], folder.data(), folder.length());
    }
    return static_cast<int>(code);
}
