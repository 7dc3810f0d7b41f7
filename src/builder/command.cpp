// The command line (build, inspect, help, --version) and the build command's summary.
#include "builder/command.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>

#include <unistd.h>

#include "builder/build_error.h"
#include "builder/build_progress.h"
#include "builder/inspect.h"
#include "builder/installer_writer.h"
#include "builder/output_file.h"
#include "builder/project.h"

namespace halvorn::builder {
namespace fs = std::filesystem;
namespace {

// Whether the project's warnings stop the build (--werror).
enum class WarningMode { Report, Fail };

struct BuildArguments {
    fs::path project;
    fs::path output = "setup.exe";
    std::string arch = "x86";
    fs::path stub;
    std::optional<int64_t> volumeSize;
    bool quiet = false;
    WarningMode warnings = WarningMode::Report;
    OutsidePaths outside = OutsidePaths::Refused;
};

std::optional<int64_t> sourceDateEpoch() {
    const char* v = std::getenv("SOURCE_DATE_EPOCH");
    if (v == nullptr || *v == 0) return std::nullopt;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    if (*end != 0 || n < 0)
        throw BuildError(std::string("SOURCE_DATE_EPOCH is not a number of seconds: ") + v);
    return n;
}

// HALVORN_BUILD_THREADS: how many threads compress the chunks (0 or unset: one per core). The
// installer is the same whatever the number.
unsigned buildThreads() {
    const char* v = std::getenv("HALVORN_BUILD_THREADS");
    if (v == nullptr || *v == 0) return 0;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (*end != 0 || n < 0 || n > 1024)
        throw BuildError(std::string("HALVORN_BUILD_THREADS is not a number of threads: ") + v);
    return static_cast<unsigned>(n);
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

int runBuild(const BuildArguments& a, const fs::path& program, std::ostream& out, std::ostream& err) {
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
    // The progress line only where someone watches it: on a terminal, and not with --quiet.
    BuildProgress progress(err, !a.quiet && &err == &std::cerr && isatty(STDERR_FILENO) != 0
                                    ? ProgressLine::Shown
                                    : ProgressLine::Hidden);
    const Project project = loadProject(a.project, a.outside);
    // Shown even with --quiet: the installer is built, but may not do what the publisher meant.
    for (const std::string& warning : project.warnings) err << "halvorn: warning: " << warning << "\n";
    if (a.warnings == WarningMode::Fail && !project.warnings.empty())
        throw BuildError("the build stops at its warnings (--werror)");
    BuildOptions options;
    options.sourceDateEpoch = sourceDateEpoch();
    options.volumeSize = a.volumeSize;
    options.work.threads = buildThreads();
    options.fileRead = [&progress](size_t read, size_t total) { progress.fileRead(read, total); };
    options.work.compressed = [&progress](int64_t done, int64_t total) { progress.compressed(done, total); };
    const BuiltInstaller built = buildInstaller(project, readWholeFile(stubPath), options);
    writeVolumes(a.output, built);
    writeFileAtomically(a.output, built.image);
    progress.clear();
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
    CLI::App app{"Halvorn Setup's builder: packs a product into one installer, and inspects installers.",
                 "halvorn"};
    app.set_version_flag("--version", std::string("halvorn ") + HALVORN_VERSION);
    app.require_subcommand(0, 1);

    BuildArguments a;
    CLI::App* build =
        app.add_subcommand("build", "pack the product a project file describes into an installer");
    build->add_option("project", a.project, "the project file (TOML)")->required();
    build->add_option("-o,--output", a.output, "the installer to write")->capture_default_str();
    build->add_option("--arch", a.arch, "the stub's architecture")
        ->check(CLI::IsMember({"x86", "x64"}))
        ->capture_default_str();
    build->add_option("--stub", a.stub, "the stub program (default: the one beside the builder)");
    build
        ->add_option("--volume-size", a.volumeSize,
                     "split the archive: the installer carries its first BYTES, volume files "
                     "<volume_base_name>2.VOV, 3.VOV, ... beside it the next BYTES each")
        ->type_name("BYTES")
        ->check(CLI::Range(int64_t{1}, int64_t{INT32_MAX}));
    build->add_flag("-q,--quiet", a.quiet, "print no summary (warnings still go to standard error)");
    bool werror = false;
    build->add_flag("--werror", werror, "fail the build when the project draws warnings");
    bool allowOutside = false;
    build->add_flag("--allow-outside", allowOutside, "the project may name files outside its own folder");

    fs::path installer;
    CLI::App* inspect =
        app.add_subcommand("inspect", "print what an installer carries and verify every checksum");
    inspect->add_option("installer", installer, "the installer (setup.exe)")->required();

    std::string topic;
    CLI::App* help = app.add_subcommand("help", "show help for the builder or one of its commands");
    help->add_option("command", topic, "build or inspect");

    try {
        if (args.empty()) {
            err << app.help();
            return 2;
        }
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        try {
            app.parse(reversed);
        } catch (const CLI::CallForHelp&) {
            // The help of the command it was asked on ("halvorn build --help").
            const CLI::App* asked = build->parsed() ? build : inspect->parsed() ? inspect : &app;
            out << asked->help();
            return 0;
        } catch (const CLI::CallForVersion& e) {
            out << e.what() << "\n";
            return 0;
        } catch (const CLI::ParseError& e) {
            err << "halvorn: " << e.what() << "\n";
            err << "Run 'halvorn help' for the commands and their options.\n";
            return 2;
        }
        if (help->parsed()) {
            if (topic.empty()) {
                out << app.help();
                return 0;
            }
            if (topic != "build" && topic != "inspect") {
                err << "halvorn: no command named " << topic << "; the commands are build and inspect\n";
                return 2;
            }
            out << app.get_subcommand(topic)->help();
            return 0;
        }
        if (build->parsed()) {
            a.warnings = werror ? WarningMode::Fail : WarningMode::Report;
            a.outside = allowOutside ? OutsidePaths::Allowed : OutsidePaths::Refused;
            return runBuild(a, program, out, err);
        }
        if (inspect->parsed())
            return inspectInstaller(readWholeFile(installer), out, volumesBeside(installer));
        err << app.help();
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
