// read_link LINK...: prints the fields of each shell link file as the shell's link object reads
// them: a "[LINK]" line, then one "name=value" line each (target, arguments, working_dir, icon,
// icon_index). Exit code 1 when a link cannot be read (its fields are then left out). One program
// for many links: starting the link object costs more under Wine than reading a link.
#include <cstdio>

#include "platform/process.h"
#include "platform/shell_link.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    halvorn::platform::initializeOle();
    int code = 0;
    for (int i = 1; i < argc; ++i) {
        std::printf("[%s]\n", argv[i]);
        halvorn::platform::ShellLinkFields link;
        if (!halvorn::platform::readShellLink(argv[i], link)) {
            code = 1;
            continue;
        }
        std::printf("target=%s\narguments=%s\nworking_dir=%s\nicon=%s\nicon_index=%d\n", link.target.c_str(),
                    link.arguments.c_str(), link.workingDir.c_str(), link.iconFile.c_str(),
                    static_cast<int>(link.iconIndex));
    }
    halvorn::platform::uninitializeOle();
    return code;
}
