// The `halvorn` command line: build and inspect, with their options.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn::builder {

// Runs the command given by `args` (without the program name). `program` is the running
// builder's path, beside which the stub is looked for. Returns the process exit code: 0 on
// success, 1 for a failed build, 2 for a bad command line, the damaged-installer code for an
// installer that `inspect` finds damaged.
int runCommand(const std::vector<std::string>& args, const std::filesystem::path& program, std::ostream& out,
               std::ostream& err);

// Where the stub is looked for when `--stub` is not given, in order: beside the builder
// ("halvorn-stub-x86.exe" or "-x64", then "halvorn-stub.exe"), then in the build tree that holds the
// builder (build/win32 or build/win64 beside the builder's own build folder). A candidate counts
// only when its machine type is the one `arch` asks for.
std::vector<std::filesystem::path> stubCandidates(const std::filesystem::path& program,
                                                  const std::string& arch);
// True when `path` is a program for `arch` ("x86" or "x64").
bool stubHasArch(const std::filesystem::path& path, const std::string& arch);

}  // namespace halvorn::builder
