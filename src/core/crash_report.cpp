// Writes the crash report text; the platform layer gathers what goes into it.
#include "core/crash_report.h"

#include <algorithm>

namespace halvorn {

// Returns string literals, so the text needs no allocation and no freeing. A code without an entry
// gives nullptr, which the caller has to handle before appending it.
const char* exceptionDescription(uint32_t code) {
    switch (code) {
        case 0xC0000005: return "Illegal memory access.";
        case 0xC000008C: return "Array element is out of bounds.";
        case 0x80000003: return "Breakpoint encountered.";
        case 0x80000002: return "Misaligned memory access.";
        case 0xC000008D:
            return "One of the operands in a floating-point operation is denormal (too small to represent).";
        case 0xC000008E: return "Floating-point division by zero.";
        case 0xC000008F: return "Floating-point operation cannot be represented exactly as a decimal fraction.";
        case 0xC0000090: return "Invalid floating point operation.";
        case 0xC0000091:
            return "The exponent of a floating-point operation is greater than the magnitude allowed by the "
                   "corresponding type.";
        case 0xC0000092:
            return "The stack overflowed or underflowed as the result of a floating-point operation.";
        case 0xC0000093:
            return "The exponent of a floating-point operation is less than the magnitude allowed by the "
                   "corresponding type.";
        case 0xC000001D: return "Invalid instruction executed.";
        case 0xC0000006: return "Failed to load page into physical memory.";
        case 0xC0000094: return "Integer divide by zero.";
        case 0xC0000095: return "Integer overflow.";
        case 0xC0000026: return "An exception handler returned an invalid disposition.";
        case 0xC0000025: return "Cannot continue after a noncontinuable exception occurred.";
        case 0xC0000096: return "Attempt to execute a privileged instruction.";
        case 0x80000004: return "Single step.";
        case 0xC00000FD: return "Stack overflow.";
        case 0xC000013A: return "Ctrl+C pressed.";
        case 0x80000001: return "Memory Allocated as PAGE_GUARD by VirtualAlloc() was accessed.";
        case 0xC0000017:
            return "Called by HeapAlloc() if you specify HEAP_GENERATE_EXCEPTIONS and there is no memory or "
                   "heap corruption.";
        case 0xC015000F: return "The activation context being deactivated is not the most recently activated one.";
        case 0xE06D7363: return "Visual C++ structured exception handling.";
        default: return nullptr;
    }
}

// These are breakpoint, single step, continuing after a noncontinuable exception and the Visual
// C++ exception. They have descriptions above all the same, because the two functions are
// independent of each other.
bool crashHandlerIgnores(uint32_t code) {
    return code == 0x80000003 || code == 0x80000004 || code == 0xC0000025 || code == 0xE06D7363;
}

// The result points into `modules`, so it is valid only while that vector is neither changed nor
// destroyed. If ranges overlap, the first module in the list wins.
const ProcessModule* moduleAt(const std::vector<ProcessModule>& modules, uint64_t address) {
    // Subtracting the base instead of adding the size keeps the test right for a module at the
    // very top of the address space, where base + size would wrap to 0. With base 0x400000 and
    // size 0x1000, 0x400FFF is inside and 0x401000 is not.
    for (const ProcessModule& m : modules)
        if (address >= m.base && address - m.base < m.size) return &m;
    return nullptr;
}

namespace {

// Addresses and registers print with 8 hexadecimal digits in the 32-bit build, 16 in the 64-bit.
String hex(uint64_t value, int bits) { return String::fromHex64(value, bits / 4); }

}  // namespace

// Builds the whole report in one string and hands it to `out` in a single write at the end. Lines
// end in \r\n; many appends begin with the line break that closes the line before, so moving a
// section means checking the breaks on both sides of it.
void writeCrashReport(const CrashRecord& r, const CrashEnvironment& env, WriteStream& out) {
    // A value other than 64 counts as 32, so the digit count, the register prefix and the R8 to
    // R15 block always agree.
    const int bits = r.registerBits == 64 ? 64 : 32;
    String t;
    const char* description = exceptionDescription(r.code);
    t.append("Description: ").append(description ? description : "");
    t.append("\r\nProduct: ").append(env.productName).appendChar(' ').append(env.versionText).appendChar(' ');
    t.append(env.editionText).append("\r\n");
    // The line is left out when no modules were gathered or when the address lies in none of them,
    // as after a jump through a null pointer.
    if (env.haveModules) {
        if (const ProcessModule* m = moduleAt(env.modules, r.address))
            t.append("Module: ").append(m->baseName).append("\r\n");
    }
    // The code is a 32-bit value in both builds, hence 8 digits whatever `bits` says.
    t.append("Exception code: ").append(String::fromHex64(r.code, 8));
    t.append("\r\nAddress: ").append(hex(r.address, bits)).append("\r\n");
    // Only an illegal memory access prints the accessed address and its direction; this address is
    // the data touched, while the one above is that of the exception.
    if (r.code == 0xC0000005) {
        t.append("Read/write: ").append(r.writeAccess ? "write" : "read");
        t.append("\r\nMemory address: ").append(hex(r.accessAddress, bits)).append("\r\n");
    }
    t.appendFormat("Thread ID: %u  Main Thread: %u\r\n", env.threadId, env.mainThreadId);
    t.append("OS: ").append(env.osName).append("\r\n");
    t.append("IE: ").append(env.ieVersion).append("\r\n");
    t.append("Language: ").append(env.languageName).append("\r\n");
    t.appendFormat("Locale: 0x%X  Codepage: %u\r\n", env.locale, env.codePage);

    // Completes the names in the table below: AX prints as RAX or EAX.
    const char prefix = bits == 64 ? 'R' : 'E';
    t.append("\r\nCPU Registers:\r\nFlags: ").append(String::fromHex64(r.flags, 8));
    const struct {
        const char* name;
        uint64_t value;
    } general[] = {{"AX", r.ax}, {"BX", r.bx}, {"CX", r.cx}, {"DX", r.dx}, {"DI", r.di},
                   {"SI", r.si}, {"IP", r.ip}, {"BP", r.bp}, {"SP", r.sp}};
    for (const auto& g : general)
        t.append("\r\n  ").appendChar(prefix).append(g.name).append(": ").append(hex(g.value, bits));
    // Index 0 is R8 and index 7 is R15.
    if (bits == 64) {
        for (int i = 0; i < 8; ++i)
            t.appendFormat("\r\n  R%d: ", 8 + i).append(hex(r.r8to15[i], bits));
    }
    const struct {
        const char* name;
        uint32_t value;
    } segment[] = {{"CS", r.cs}, {"DS", r.ds}, {"ES", r.es}, {"FS", r.fs}, {"GS", r.gs}, {"SS", r.ss}};
    for (const auto& s : segment) t.append("\r\n   ").append(s.name).append(": ").append(String::fromHex64(s.value, 8));

    if (env.haveModules) {
        t.append("\r\n\r\nModules:\r\n");
        // Sorts pointers by base address, because `env` is const and copying each module would
        // copy its strings too.
        std::vector<const ProcessModule*> sorted;
        for (const ProcessModule& m : env.modules) sorted.push_back(&m);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ProcessModule* a, const ProcessModule* b) { return a->base < b->base; });
        for (const ProcessModule* m : sorted) {
            // The second number is the last address inside the module: base 0x400000 with size
            // 0x1000 ends at 0x400FFF.
            t.append(hex(m->base, bits)).appendChar(' ').append(hex(m->base + m->size - 1, bits)).appendChar(' ');
            t.append(m->path).append("\r\n");
        }
    }
    t.append("\r\nCall Stack:\r\n");
    int written = 0;
    for (const StackFrame& f : env.frames) {
        // The counter is compared before it goes up, so 128 frames are written and the 129th ends
        // the loop.
        if (written++ == kMaxCrashFrames) break;
        t.append(hex(f.framePointer, bits)).appendChar(' ').append(hex(f.instruction, bits)).appendChar(' ');
        t.append(f.name).append("\r\n");
    }
    out.write(t.data(), t.length());
}

}  // namespace halvorn
