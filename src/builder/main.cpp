// The `halvorn` builder: all of its work is in the library, which the tests link too.
#include <filesystem>
#include <iostream>
#include <system_error>

#include "builder/command.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The real path of the program, also when it was found through PATH: the stub lies beside it.
    std::error_code error;
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv[0], error);
    return halvorn::builder::runCommand(args, self, std::cout, std::cerr);
}
