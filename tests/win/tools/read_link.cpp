// read_link LINK: prints the fields of a shell link file as the shell's link object reads them,
// one "name=value" line each (target, arguments, working_dir, icon, icon_index); exit code 1 when
// the link cannot be read.
#include <cstdio>

#include "platform/process.h"
#include "platform/shell_link.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    halvorn::platform::initializeOle();
    halvorn::platform::ShellLinkFields link;
    const bool read = halvorn::platform::readShellLink(argv[1], link);
    if (read)
        std::printf("target=%s\narguments=%s\nworking_dir=%s\nicon=%s\nicon_index=%d\n", link.target.c_str(),
                    link.arguments.c_str(), link.workingDir.c_str(), link.iconFile.c_str(),
                    static_cast<int>(link.iconIndex));
    halvorn::platform::uninitializeOle();
    return read ? 0 : 1;
}
