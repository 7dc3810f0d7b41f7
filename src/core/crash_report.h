// The crash report: what the crash handler collects and the readable text written from it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "core/string.h"

namespace halvorn {

// The faulting thread's state. The 32-bit build fills the 32-bit registers; the 64-bit build
// fills the same registers at full width (RAX ... RSP) plus R8 to R15.
struct CrashRecord {
    uint32_t code = 0;
    uint64_t address = 0;
    uint64_t accessAddress = 0;
    bool continuable = true;
    bool writeAccess = false;
    uint32_t flags = 0;
    int registerBits = 32;  // 32 or 64
    uint64_t ax = 0, bx = 0, cx = 0, dx = 0, di = 0, si = 0, ip = 0, bp = 0, sp = 0;
    uint64_t r8to15[8] = {};
    uint32_t cs = 0, ds = 0, es = 0, fs = 0, gs = 0, ss = 0;
};

struct ProcessModule {
    String path;
    String baseName;
    uint64_t base = 0;
    uint64_t size = 0;
};

struct StackFrame {
    uint64_t framePointer = 0;
    uint64_t instruction = 0;
    String name;  // upper-cased module base name, then a space and the symbol when known
};

// Everything about the process and system the report shows besides the record.
struct CrashEnvironment {
    String productName, versionText, editionText;
    bool haveModules = false;
    std::vector<ProcessModule> modules;
    uint32_t threadId = 0, mainThreadId = 0;
    String osName;
    String ieVersion;
    String languageName;
    uint32_t locale = 0, codePage = 0;
    std::vector<StackFrame> frames;
};

constexpr int kMaxCrashFrames = 128;

// The fixed description of an exception code; nullptr when the code has none.
const char* exceptionDescription(uint32_t code);

// Whether the crash handler leaves an exception with this code to the system's own handling.
bool crashHandlerIgnores(uint32_t code);

// The module whose address range holds `address`, or nullptr.
const ProcessModule* moduleAt(const std::vector<ProcessModule>& modules, uint64_t address);

void writeCrashReport(const CrashRecord& record, const CrashEnvironment& env, WriteStream& out);

}  // namespace halvorn
