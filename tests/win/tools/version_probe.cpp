// Prints the version resource of a program file as the system's version API reads it, for
// end-to-end tests of the installers the builder writes:
//
//   version_probe.exe FILE NAME...  ->  version=A.B.C.D, then NAME=value for each text
//
// A text the resource lacks prints as "NAME=" with nothing after it. Exit code 1 when the file
// has no version resource, 2 for a bad command line.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/string.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: version_probe FILE NAME...\n", stderr);
        return 2;
    }
    halvorn::String resource;
    if (!halvorn::platform::fileVersionResource(argv[1], resource)) return 1;
    const void* data = nullptr;
    uint32_t size = 0;
    if (!halvorn::platform::queryVersionValue(resource, "\\", data, size) || size < 16) return 1;
    const auto* fixed = static_cast<const uint32_t*>(data);
    std::printf("version=%u.%u.%u.%u\n", fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16,
                fixed[3] & 0xFFFF);
    for (int i = 2; i < argc; ++i) {
        const std::string block = std::string("\\StringFileInfo\\040904B0\\") + argv[i];
        const bool found = halvorn::platform::queryVersionValue(resource, block.c_str(), data, size);
        std::printf("%s=%s\n", argv[i], found ? static_cast<const char*>(data) : "");
    }
    return 0;
}
