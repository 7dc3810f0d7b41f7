// Argument parsing and the two commands.
#include "builder/command.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "builder/build_error.h"
#include "builder/inspect.h"
#include "builder/installer_writer.h"
#include "builder/output_file.h"
#include "builder/project.h"

namespace halvorn::builder {
namespace fs = std::filesystem;
namespace {

constexpr const char* kUsage =
    "usage: halvorn build PROJECT.toml [-o SETUP.EXE] [--arch x86|x64] [--stub STUB.EXE]\n"
    "                     [--volume-size BYTES] [--allow-outside] [--quiet]\n"
    "       halvorn inspect SETUP.EXE\n"
    "\n"
    "build    packs the product a project file describes into an installer (default: setup.exe)\n"
    "inspect  prints what an installer carries and verifies every checksum\n"
    "\n"
    "--volume-size BYTES  split the archive: the installer carries its first BYTES, volume files\n"
    "                     <volume_base_name>2.VOV, 3.VOV, ... beside it the next BYTES each\n"
    "--allow-outside      the project may name files outside its own folder\n";

struct UsageError {
    std::string message;
};

struct BuildArguments {
    fs::path project;
    fs::path output = "setup.exe";
    std::string arch = "x86";
    fs::path stub;
    std::optional<int64_t> volumeSize;
    bool quiet = false;
    OutsidePaths outside = OutsidePaths::Refused;
};

BuildArguments parseBuild(const std::vector<std::string>& args) {
    BuildArguments a;
    bool haveProject = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        if (arg == "-o" || arg == "--output")
            a.output = value();
        else if (arg == "--arch") {
            a.arch = value();
            if (a.arch != "x86" && a.arch != "x64") throw UsageError{"--arch is x86 or x64"};
        } else if (arg == "--stub")
            a.stub = value();
        else if (arg == "--volume-size") {
            const std::string& v = value();
            char* end = nullptr;
            const long long n = std::strtoll(v.c_str(), &end, 10);
            if (v.empty() || *end != 0 || n < 1 || n > INT32_MAX)
                throw UsageError{"--volume-size is a number of bytes from 1 to 2147483647"};
            a.volumeSize = n;
        } else if (arg == "--allow-outside")
            a.outside = OutsidePaths::Allowed;
        else if (arg == "--quiet" || arg == "-q")
            a.quiet = true;
        else if (!arg.empty() && arg[0] == '-')
            throw UsageError{"unknown option " + arg};
        else if (haveProject)
            throw UsageError{"only one project file"};
        else {
            a.project = arg;
            haveProject = true;
        }
    }
    if (!haveProject) throw UsageError{"build needs a project file"};
    return a;
}

std::optional<int64_t> sourceDateEpoch() {
    const char* v = std::getenv("SOURCE_DATE_EPOCH");
    if (v == nullptr || *v == 0) return std::nullopt;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    if (*end != 0 || n < 0)
        throw BuildError(std::string("SOURCE_DATE_EPOCH is not a number of seconds: ") + v);
    return n;
}

std::string kilobytes(int64_t bytes) {
    return std::to_string(bytes) + " bytes";
}

// The volume files go beside the installer; numbered ones left from an earlier, longer split are
// removed, so the folder holds exactly what this installer reads.
void writeVolumes(const fs::path& output, const BuiltInstaller& built) {
    const fs::path folder = output.parent_path();
    int number = 2;
    for (const std::vector<uint8_t>& volume : built.volumes)
        writeFileAtomically(folder / volumeFileName(built.volumeBaseName, number++), volume);
    std::error_code error;
    for (;; ++number) {
        const fs::path stale = folder / volumeFileName(built.volumeBaseName, number);
        if (!fs::exists(stale, error) || !fs::remove(stale, error)) break;
    }
}

int build(const BuildArguments& a, const fs::path& program, std::ostream& out, std::ostream& err) {
    const auto started = std::chrono::steady_clock::now();
    fs::path stubPath = a.stub;
    if (stubPath.empty()) {
        for (const fs::path& candidate : stubCandidates(program, a.arch)) {
            if (stubHasArch(candidate, a.arch)) {
                stubPath = candidate;
                break;
            }
        }
        if (stubPath.empty())
            throw BuildError("no " + a.arch + " stub found beside the builder; name one with --stub");
    }
    const Project project = loadProject(a.project, a.outside);
    // Shown even with --quiet: the installer is built, but may not do what the publisher meant.
    for (const std::string& warning : project.warnings) err << "halvorn: warning: " << warning << "\n";
    BuildOptions options;
    options.sourceDateEpoch = sourceDateEpoch();
    options.volumeSize = a.volumeSize;
    const BuiltInstaller built = buildInstaller(project, readWholeFile(stubPath), options);
    writeVolumes(a.output, built);
    writeFileAtomically(a.output, built.image);
    if (!a.quiet) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        out << a.output.string() << ": " << built.image.size() << " bytes in "
            << String::fromDouble(seconds, 2).c_str() << " s\n"
            << "  stub     " << kilobytes(built.stubSize) << " (" << stubPath.string() << ")\n"
            << "  header   " << kilobytes(built.headerSize) << "\n"
            << "  script   " << kilobytes(built.scriptSize) << " (" << built.scriptPlainSize
            << " before compression)\n"
            << "  archive  " << kilobytes(built.archiveSize) << " (" << built.archivePlainSize
            << " before compression, " << built.header.fileCount << " files, " << built.chunkCount
            << " chunks of up to " << built.chunkSize << ")\n";
        for (size_t i = 0; i < built.volumes.size(); ++i)
            out << "  volume   " << volumeFileName(built.volumeBaseName, static_cast<int>(i) + 2) << ": "
                << kilobytes(static_cast<int64_t>(built.volumes[i].size()) - 4) << " of the archive\n";
    }
    return 0;
}

}  // namespace

std::vector<fs::path> stubCandidates(const fs::path& program, const std::string& arch) {
    const fs::path folder = program.parent_path();
    const std::string preset = arch == "x64" ? "win64" : "win32";
    return {folder / ("halvorn-stub-" + arch + ".exe"), folder / "halvorn-stub.exe",
            // In a build tree: build/<preset>/src/builder/halvorn -> build/<arch's preset>/src/stub/.
            folder / ".." / ".." / ".." / preset / "src" / "stub" / "halvorn-stub.exe"};
}

bool stubHasArch(const fs::path& path, const std::string& arch) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    uint8_t header[0x40] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const uint32_t pe = header[0x3C] | header[0x3D] << 8;
    uint8_t machine[2] = {};
    in.seekg(pe + 4);
    in.read(reinterpret_cast<char*>(machine), 2);
    if (!in) return false;
    const unsigned value = machine[0] | machine[1] << 8;
    return value == (arch == "x64" ? 0x8664u : 0x14Cu);
}

int runCommand(const std::vector<std::string>& args, const fs::path& program, std::ostream& out,
               std::ostream& err) {
    try {
        if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
            (args.empty() ? err : out) << kUsage;
            return args.empty() ? 2 : 0;
        }
        if (args[0] == "build") return build(parseBuild(args), program, out, err);
        if (args[0] == "inspect") {
            if (args.size() != 2) throw UsageError{"inspect needs one installer"};
            const fs::path installer = args[1];
            return inspectInstaller(readWholeFile(installer), out, volumesBeside(installer));
        }
        throw UsageError{"unknown command " + args[0]};
    } catch (const UsageError& e) {
        err << "halvorn: " << e.message << "\n" << kUsage;
        return 2;
    } catch (const BuildError& e) {
        err << "halvorn: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "halvorn: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace halvorn::builder
