// The fatal path, the crash report of a real access violation, and safe DLL loading, each in a
// program of its own run under the real system.
#include <gtest/gtest.h>

#include "win_test_support.h"

namespace halvorn {
namespace {

using test::besideTestProgram;
using test::readWholeFile;
using test::runProgram;
using test::ScopedEnvironment;
using test::ScratchFolder;

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(FatalPath, ShowsOneBoxAndExitsWithCode1) {
    ScratchFolder dir("fatal");
    const String record = dir / "ui.txt";
    ScopedEnvironment automation("HALVORN_AUTOMATION", record.c_str());
    struct Case {
        const char* mode;
        std::string text;
    } cases[] = {
        {"plain", "text=first failure: 42\r\n"},
        {"nested", "text=first failure: 42\r\n"},
        {"long", "text=" + std::string(4095, 'x') + "\r\n"},  // cut to the 4,096-byte buffer
    };
    for (const Case& c : cases) {
        std::filesystem::remove(record.c_str());
        EXPECT_EQ(runProgram(besideTestProgram("fatal_probe.exe"), {String(c.mode)}), 1) << c.mode;
        const std::string ui = readWholeFile(record);
        EXPECT_EQ(countOf(ui, "[messagebox]"), 1) << c.mode << "\n" << ui;
        EXPECT_NE(ui.find("caption=FATAL ERROR - Halvorn Setup\r\n"), std::string::npos) << ui;
        EXPECT_NE(ui.find(c.text), std::string::npos) << c.mode;
    }
}

TEST(CrashReport, RealAccessViolation) {
    ScratchFolder dir("crash");
    const String report = dir / "report.txt";
    EXPECT_EQ(runProgram(besideTestProgram("crash_probe.exe"), {report, String("write0")}), 3);
    const std::string text = readWholeFile(report);
    EXPECT_EQ(text.rfind("Description: Illegal memory access.\r\nProduct: Halvorn Setup  Engine\r\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("\r\nModule: crash_probe.exe\r\nException code: C0000005\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nRead/write: write\r\nMemory address: 0000000000000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nOS: Windows"), std::string::npos);
    EXPECT_NE(text.find("\r\nCPU Registers:\r\nFlags: "), std::string::npos);
    EXPECT_NE(text.find("\r\n  RIP: "), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\nModules:\r\n"), std::string::npos);
    EXPECT_NE(text.find("crash_probe.exe\r\n"), std::string::npos);
    const size_t stack = text.find("\r\nCall Stack:\r\n");
    ASSERT_NE(stack, std::string::npos);
    EXPECT_NE(text.find(" CRASH_PROBE.EXE", stack), std::string::npos) << text.substr(stack);
}

TEST(CrashReport, DeepStackIsWalkedAndCutAt128Frames) {
    ScratchFolder dir("crash");
    const String report = dir / "report.txt";
    EXPECT_EQ(runProgram(besideTestProgram("crash_probe.exe"), {report, String("deep")}), 3);
    const std::string text = readWholeFile(report);
    const size_t stack = text.find("\r\nCall Stack:\r\n");
    ASSERT_NE(stack, std::string::npos) << text;
    EXPECT_EQ(countOf(text.substr(stack), "\r\n") - 2, 128) << text.substr(stack);
}

TEST(CrashReport, BreakpointIsLeftToTheSystem) {
    ScratchFolder dir("crash");
    const String report = dir / "report.txt";
    EXPECT_NE(runProgram(besideTestProgram("crash_probe.exe"), {report, String("breakpoint")}), 3);
    EXPECT_FALSE(test::exists(report));
}

// A DLL planted beside the program under a system DLL's name. Wine would load its own built-in
// DLL for a system name whatever lies beside the program, so the test asks it, for the probe
// program only, to prefer a DLL found on disk ("native") as Windows does. Wine reads that choice
// from its per-program registry settings (a key that means nothing to Windows itself).
TEST(SafeLoading, PlantedDllBesideTheProgramIsNotLoaded) {
    ScratchFolder dir("plant");
    std::filesystem::copy_file(besideTestProgram("safe_load_probe.exe").c_str(), (dir / "probe.exe").c_str());
    std::filesystem::copy_file(besideTestProgram("planted\\version.dll").c_str(), (dir / "version.dll").c_str());
    const String marker = dir / "planted.txt";
    ScopedEnvironment markerName("HALVORN_PLANTED_MARKER", marker.c_str());
    const String reg = platform::systemDirectory() + "\\reg.exe";
    ASSERT_EQ(runProgram(reg, {String("add"), String("HKCU\\Software\\Wine\\AppDefaults\\probe.exe\\DllOverrides"),
                               String("/v"), String("version"), String("/d"), String("native,builtin"), String("/f")}),
              0);

    // The ordinary search falls for the planted copy: the test can see a planted DLL load.
    runProgram(dir / "probe.exe", {String("unsafe")});
    ASSERT_TRUE(test::exists(marker)) << "the planted DLL did not load even by bare name";
    std::filesystem::remove(marker.c_str());

    EXPECT_EQ(runProgram(dir / "probe.exe", {String("safe")}), 0) << "the system's version.dll was not found";
    EXPECT_FALSE(test::exists(marker)) << "the planted DLL was loaded by the safe path";
}

}  // namespace
}  // namespace halvorn
