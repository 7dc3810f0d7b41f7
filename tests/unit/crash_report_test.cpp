// The crash report's text: line order, number formats and the optional lines.
#include <gtest/gtest.h>

#include "core/crash_report.h"
#include "core/memory_stream.h"

namespace halvorn {
namespace {

CrashEnvironment sampleEnvironment() {
    CrashEnvironment env;
    env.productName = "Halvorn Setup";
    env.editionText = "Engine";
    env.haveModules = true;
    env.modules = {{"C:\\windows\\system32\\kernel32.dll", "kernel32.dll", 0x7B000000, 0x10000},
                   {"C:\\setup.exe", "setup.exe", 0x400000, 0x2000}};
    env.threadId = 32;
    env.mainThreadId = 32;
    env.osName = "Windows 7 Ultimate";
    env.languageName = "English";
    env.locale = 0x409;
    env.codePage = 1252;
    env.frames = {{0x12FF00, 0x401234, "SETUP.EXE main"}};
    return env;
}

String report(const CrashRecord& record, const CrashEnvironment& env) {
    MemoryWriteStream out;
    writeCrashReport(record, env, out);
    return out.take();
}

// Address 0x401234 lies between 0x400000 and 0x401FFF, which is why the module line names
// setup.exe. The end column is base plus size minus one: 0x400000 + 0x2000 - 1 = 0x401FFF.
TEST(CrashReport, AccessViolationIn32BitLayout) {
    CrashRecord r;
    r.code = 0xC0000005;
    r.address = 0x401234;
    r.writeAccess = true;
    r.accessAddress = 0;
    r.flags = 0x246;
    r.ax = 1, r.ip = 0x401234, r.bp = 0x12FF00, r.sp = 0x12FEF0, r.cs = 0x1B;
    // Comparing the whole text pins line order, blank lines and zero padding at once. IE has no
    // value in the sample, yet its line is still expected.
    EXPECT_EQ(report(r, sampleEnvironment()),
              "Description: Illegal memory access.\r\n"
              "Product: Halvorn Setup  Engine\r\n"
              "Module: setup.exe\r\n"
              "Exception code: C0000005\r\nAddress: 00401234\r\n"
              "Read/write: write\r\nMemory address: 00000000\r\n"
              "Thread ID: 32  Main Thread: 32\r\n"
              "OS: Windows 7 Ultimate\r\nIE: \r\nLanguage: English\r\nLocale: 0x409  Codepage: 1252\r\n"
              "\r\nCPU Registers:\r\nFlags: 00000246"
              "\r\n  EAX: 00000001\r\n  EBX: 00000000\r\n  ECX: 00000000\r\n  EDX: 00000000"
              "\r\n  EDI: 00000000\r\n  ESI: 00000000\r\n  EIP: 00401234\r\n  EBP: 0012FF00\r\n  ESP: 0012FEF0"
              "\r\n   CS: 0000001B\r\n   DS: 00000000\r\n   ES: 00000000\r\n   FS: 00000000"
              "\r\n   GS: 00000000\r\n   SS: 00000000"
              "\r\n\r\nModules:\r\n00400000 00401FFF C:\\setup.exe\r\n"
              "7B000000 7B00FFFF C:\\windows\\system32\\kernel32.dll\r\n"
              "\r\nCall Stack:\r\n0012FF00 00401234 SETUP.EXE main\r\n");
}

TEST(CrashReport, UnknownCodeWithoutModulesAnd64BitRegisters) {
    CrashRecord r;
    r.code = 0x12345678;
    r.address = 0x140001000;
    r.registerBits = 64;
    r.ax = 0xFFFFFFFF00000001ull;
    // Index 7 is R15, since the array starts at R8.
    r.r8to15[7] = 15;
    CrashEnvironment env = sampleEnvironment();
    // The module list stays filled; clearing the flag alone must drop both the Module line and the
    // Modules section.
    env.haveModules = false;
    env.frames.clear();
    const String text = report(r, env);
    // A code with no known text keeps its Description line and leaves it empty.
    EXPECT_TRUE(text.startsWith("Description: \r\nProduct: "));
    for (const char* absent : {"\r\nModule: ", "\r\nRead/write: ", "\r\nMemory address: ", "\r\nModules:"})
        EXPECT_EQ(text.findText(absent), -1) << absent;
    EXPECT_TRUE(text.contains("\r\nAddress: 0000000140001000\r\n"));
    EXPECT_TRUE(text.contains("\r\n  RAX: FFFFFFFF00000001\r\n  RBX: "));
    EXPECT_TRUE(text.contains("\r\n  R15: 000000000000000F\r\n   CS: 00000000"));
    EXPECT_TRUE(text.endsWith("\r\nCall Stack:\r\n"));
}

TEST(CrashReport, CallStackStopsAt128Frames) {
    CrashEnvironment env = sampleEnvironment();
    env.frames.assign(200, StackFrame{0x1000, 0x2000, "X"});
    CrashRecord r;
    const String text = report(r, env);
    // 13 is the length of the heading with its line break: 11 characters plus CR and LF.
    const String stack = text.substr(text.findText("Call Stack:\r\n") + 13);
    // Each frame line ends in a line break, so 128 pieces for 128 frames relies on split adding no
    // empty last piece.
    EXPECT_EQ(stack.split("\n").size(), 128u);
}

TEST(CrashReport, SystemHandlingIsLeftToTheSystemForDebugCodes) {
    for (uint32_t code : {0x80000003u, 0x80000004u, 0xC0000025u, 0xE06D7363u}) EXPECT_TRUE(crashHandlerIgnores(code));
    EXPECT_FALSE(crashHandlerIgnores(0xC0000005));
    EXPECT_EQ(exceptionDescription(0x80000003), String("Breakpoint encountered."));
    // A code without a text gives null, not an empty string.
    EXPECT_EQ(exceptionDescription(0x1), nullptr);
}

}  // namespace
}  // namespace halvorn
