// Crash handling: catches what nothing else handled and turns it into a readable report.
#include "platform/crash_handler.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <tlhelp32.h>

#include <atomic>
#include <cstring>

#include "core/fatal.h"
#include "platform/library.h"
#include "platform/system_info.h"

namespace halvorn::platform {
namespace {

// The process's one crash state: the callback and the one pointer it is handed (the install run,
// whose logs the report joins). Everything else reaches the run through the session.
CrashCallback g_callback = nullptr;
std::atomic<void*> g_context{nullptr};
// Set while a report is being made. A second exception during that time, for example one raised
// inside the callback, finds it set and goes on to the system instead of starting another report.
std::atomic<bool> g_handling{false};
// Taken during static initialization, so it names the thread that runs the initializers.
// writeCrashReport puts it beside the crashing thread's id.
DWORD g_mainThread = GetCurrentThreadId();

// Copies what the report needs out of the system's records, so that later steps work from the
// CrashRecord alone. The caller has already checked that both the exception and the context record
// are present.
void fillRecord(const EXCEPTION_POINTERS* ep, CrashRecord& r) {
    const EXCEPTION_RECORD* e = ep->ExceptionRecord;
    const CONTEXT* c = ep->ContextRecord;
    r.code = e->ExceptionCode;
    r.address = reinterpret_cast<uintptr_t>(e->ExceptionAddress);
    r.continuable = (e->ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0;
    // An access violation carries two parameters: the kind of access (0 for a read, 1 for a write)
    // and the address touched. Each is read only when the parameter count says it is there.
    if (r.code == EXCEPTION_ACCESS_VIOLATION) {
        if (e->NumberParameters >= 1) r.writeAccess = e->ExceptionInformation[0] != 0;
        if (e->NumberParameters >= 2) r.accessAddress = e->ExceptionInformation[1];
    }
#if defined(_M_X64) || defined(__x86_64__)
    r.registerBits = 64;
    r.flags = c->EFlags;
    r.ax = c->Rax, r.bx = c->Rbx, r.cx = c->Rcx, r.dx = c->Rdx, r.di = c->Rdi, r.si = c->Rsi;
    r.ip = c->Rip, r.bp = c->Rbp, r.sp = c->Rsp;
    // R8 to R15 in order, so index 4 is R12; walkStack relies on this numbering when it rebuilds
    // the context.
    const DWORD64 high[8] = {c->R8, c->R9, c->R10, c->R11, c->R12, c->R13, c->R14, c->R15};
    for (int i = 0; i < 8; ++i) r.r8to15[i] = high[i];
#else
    r.registerBits = 32;
    r.flags = c->EFlags;
    r.ax = c->Eax, r.bx = c->Ebx, r.cx = c->Ecx, r.dx = c->Edx, r.di = c->Edi, r.si = c->Esi;
    r.ip = c->Eip, r.bp = c->Ebp, r.sp = c->Esp;
#endif
    r.cs = c->SegCs, r.ds = c->SegDs, r.es = c->SegEs, r.fs = c->SegFs, r.gs = c->SegGs, r.ss = c->SegSs;
}

LONG WINAPI topLevelFilter(EXCEPTION_POINTERS* ep) {
    if (!ep || !ep->ExceptionRecord || !ep->ContextRecord) return EXCEPTION_CONTINUE_SEARCH;
    if (crashHandlerIgnores(ep->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
    // The order matters: without a callback the test stops before the exchange, so the flag stays
    // clear. The exchange tests and sets in one step, so of two threads crashing together just one
    // reaches the callback.
    if (!g_callback || g_handling.exchange(true)) return EXCEPTION_CONTINUE_SEARCH;
    CrashRecord record;
    fillRecord(ep, record);
    LONG verdict = g_callback(record, g_context.load());
    // Cleared because the verdict may let the process go on; a later crash can then be reported as
    // well.
    g_handling = false;
    return verdict;
}

// Reads memory of this process without faulting on unmapped pages.
bool readMemory(uint64_t address, void* out, size_t size) {
    // A partial read also counts as failure, so callers never use a half-filled buffer.
    SIZE_T got = 0;
    return ReadProcessMemory(GetCurrentProcess(),
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), out, size,
                             &got) &&
           got == size;
}

// First way to list modules: a snapshot of this process. The functions are looked up at run time,
// and a missing one makes this return false so that listModules can try the other way.
bool listWithToolHelp(std::vector<ProcessModule>& out) {
    using SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
    using ModuleFn = BOOL(WINAPI*)(HANDLE, MODULEENTRY32*);
    auto find = [](const char* name) {
        void* f = systemFunction("kernel32.dll", name);
        return f ? f : systemFunction("tlhelp32.dll", name);
    };
    auto snapshot = reinterpret_cast<SnapshotFn>(find("CreateToolhelp32Snapshot"));
    auto first = reinterpret_cast<ModuleFn>(find("Module32First"));
    auto next = reinterpret_cast<ModuleFn>(find("Module32Next"));
    if (!snapshot || !first || !next) return false;
    HANDLE h = snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (h == INVALID_HANDLE_VALUE) return false;
    MODULEENTRY32 entry{};
    // The structure's size must be filled in before the first call, which fails otherwise.
    entry.dwSize = sizeof entry;
    for (BOOL more = first(h, &entry); more; more = next(h, &entry)) {
        ProcessModule m;
        m.path = entry.szExePath;
        m.baseName = entry.szModule;
        m.base = reinterpret_cast<uintptr_t>(entry.modBaseAddr);
        m.size = entry.modBaseSize;
        out.push_back(m);
    }
    CloseHandle(h);
    // An empty list counts as failure, which sends listModules on to the process status functions.
    return !out.empty();
}

// Second way to list modules. A failure partway returns false with some entries already in `out`;
// listModules clears them.
bool listWithProcessStatus(std::vector<ProcessModule>& out) {
    // Has the layout of the system's MODULEINFO, which GetModuleInformation fills by size.
    struct ModuleInfo {
        void* base;
        DWORD size;
        void* entry;
    };
    using EnumFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
    using NameFn = DWORD(WINAPI*)(HANDLE, HMODULE, char*, DWORD);
    using InfoFn = BOOL(WINAPI*)(HANDLE, HMODULE, ModuleInfo*, DWORD);
    auto enumModules = reinterpret_cast<EnumFn>(systemFunction("psapi.dll", "EnumProcessModules"));
    auto fileName = reinterpret_cast<NameFn>(systemFunction("psapi.dll", "GetModuleFileNameExA"));
    auto baseName = reinterpret_cast<NameFn>(systemFunction("psapi.dll", "GetModuleBaseNameA"));
    auto info = reinterpret_cast<InfoFn>(systemFunction("psapi.dll", "GetModuleInformation"));
    if (!enumModules || !fileName || !baseName || !info) return false;
    HANDLE process = GetCurrentProcess();
    HMODULE handles[1024];
    DWORD needed = 0;
    if (!enumModules(process, handles, sizeof handles, &needed)) return false;
    // `needed` is the byte size of the whole list, which can exceed the array. With 8-byte handles
    // and 1,100 modules it is 8,800; dividing gives 1,100, and the count is held to the 1,024
    // handles actually stored.
    const DWORD count = needed / sizeof(HMODULE) < 1024 ? needed / sizeof(HMODULE) : 1024;
    for (DWORD i = 0; i < count; ++i) {
        ModuleInfo mi{};
        char path[1024] = {}, base[1024] = {};
        if (!info(process, handles[i], &mi, sizeof mi)) return false;
        // The limit of 1,023 leaves the last byte of each zeroed buffer untouched, so both strings
        // end in a zero.
        if (!fileName(process, handles[i], path, 1023) || !baseName(process, handles[i], base, 1023))
            return false;
        out.push_back({String(path), String(base), reinterpret_cast<uintptr_t>(mi.base), mi.size});
    }
    return !out.empty();
}

// The symbol service, loaded once for the report.
struct Symbols {
    using InitFn = BOOL(WINAPI*)(HANDLE, const char*, BOOL);
    using FromAddrFn = BOOL(WINAPI*)(HANDLE, DWORD64, DWORD64*, void*);
    // Doubles as the sign that the service is usable: null after any failed step of the
    // constructor, and name() then answers with an empty string.
    FromAddrFn fromAddr = nullptr;

    Symbols() {
        auto init = reinterpret_cast<InitFn>(systemFunction("dbghelp.dll", "SymInitialize"));
        fromAddr = reinterpret_cast<FromAddrFn>(systemFunction("dbghelp.dll", "SymFromAddr"));
        // Initialization must succeed before addresses can be looked up. TRUE makes the service
        // take in the modules already loaded in the process.
        if (!init || !fromAddr || !init(GetCurrentProcess(), nullptr, TRUE)) fromAddr = nullptr;
    }

    String name(uint64_t address) const {
        if (!fromAddr) return String();
        // SYMBOL_INFO followed by room for a name of up to 2,000 characters.
        struct {
            ULONG SizeOfStruct, TypeIndex;
            ULONG64 Reserved[2];
            ULONG Index, Size;
            ULONG64 ModBase;
            ULONG Flags;
            ULONG64 Value, Address;
            ULONG Register, Scope, Tag, NameLen, MaxNameLen;
            char Name[2001];
        } info{};
        info.SizeOfStruct = offsetof(decltype(info), Name) + 1;
        // The limit leaves the last of the 2,001 characters for the terminating zero.
        info.MaxNameLen = 2000;
        DWORD64 displacement = 0;
        if (!fromAddr(GetCurrentProcess(), address, &displacement, &info)) return String();
        info.Name[2000] = 0;
        return String(info.Name);
    }
};

// Builds the text of one frame: the module's base name in upper case, then a space and the symbol
// if one is found. Module "setup.exe" with symbol "run" gives "SETUP.EXE run". Upper-casing comes
// before the symbol is added, which keeps the symbol's own case.
String frameName(const std::vector<ProcessModule>& modules, const Symbols& symbols, uint64_t address) {
    String name;
    if (const ProcessModule* m = moduleAt(modules, address)) name = m->baseName;
    name.toUpper();
    String symbol = symbols.name(address);
    if (!symbol.empty()) name.appendChar(' ').append(symbol);
    return name;
}

// Appends frames from the faulting one outward, each recorded before its caller is sought, so the
// crash address is listed even if the walk ends there. kMaxCrashFrames bounds the loop on a
// damaged or circular stack.
void walkStack(const CrashRecord& r, const std::vector<ProcessModule>& modules,
               std::vector<StackFrame>& frames) {
    Symbols symbols;
#if defined(_M_X64) || defined(__x86_64__)
    // 64-bit code keeps no frame-pointer chain: unwind with the image's unwind tables, starting
    // from the faulting instruction and stack pointer. The frame column shows the stack pointer.
    CONTEXT c{};
    c.ContextFlags = CONTEXT_FULL;
    c.Rip = r.ip, c.Rsp = r.sp, c.Rbp = r.bp, c.Rax = r.ax, c.Rbx = r.bx, c.Rcx = r.cx, c.Rdx = r.dx;
    c.Rsi = r.si, c.Rdi = r.di;
    // The unwinder may need these preserved registers to find a caller's frame. R8 to R11 are not
    // preserved across calls, so they are left at zero.
    c.R12 = r.r8to15[4], c.R13 = r.r8to15[5], c.R14 = r.r8to15[6], c.R15 = r.r8to15[7];
    for (int i = 0; i < kMaxCrashFrames && c.Rip != 0; ++i) {
        frames.push_back({c.Rsp, c.Rip, frameName(modules, symbols, c.Rip)});
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(c.Rip, &imageBase, nullptr);
        if (!function) {
            // A leaf function: the return address is at the stack pointer.
            DWORD64 ret = 0;
            if (!readMemory(c.Rsp, &ret, sizeof ret)) break;
            c.Rip = ret;
            // Steps over the 8-byte return address just read, as the function's return would.
            c.Rsp += 8;
        } else {
            // The unwind rewrites `c` in place with the caller's registers, which the next round
            // of the loop then uses.
            void* handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, c.Rip, function, &c, &handlerData, &establisher,
                             nullptr);
        }
    }
#else
    uint64_t bp = r.bp, ip = r.ip;
    for (int i = 0; i < kMaxCrashFrames; ++i) {
        // A zero return address ends the chain; a frame pointer that is not a multiple of 4 cannot
        // belong to an intact one.
        if (ip == 0 || bp % 4 != 0) break;
        frames.push_back({bp, ip, frameName(modules, symbols, ip)});
        uint32_t words[2];
        if (!readMemory(bp, words, sizeof words)) break;
        // At the frame pointer lies the caller's saved frame pointer, and 4 bytes above it the
        // return address. If the words at 0x12FF40 are 0x12FF80 and 0x401234, the next frame is
        // 0x12FF80 with address 0x401234.
        ip = words[1];
        bp = words[0];
    }
#endif
}

String ieVersion() {
    char value[256] = {};
    // One byte less than the buffer, because registry text may be stored without its final zero;
    // the zeroed last byte then ends it.
    DWORD size = sizeof value - 1;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", 0, KEY_READ, &key) != 0)
        return String();
    DWORD type = 0;
    LONG rc = RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return rc == 0 && type == REG_SZ ? String(value) : String();
}

}  // namespace

void installCrashHandler(CrashCallback callback) {
    // The callback is in place before the filter is set, so the filter finds it from its first
    // call.
    g_callback = callback;
    g_context = nullptr;
    // After a stack overflow the handler still needs stack of its own.
    using GuaranteeFn = BOOL(WINAPI*)(ULONG*);
    auto guarantee = reinterpret_cast<GuaranteeFn>(systemFunction("kernel32.dll", "SetThreadStackGuarantee"));
    ULONG reserve = 64 * 1024;
    // The reserve applies to the calling thread. Where the system lacks the function, the handler
    // is installed without it.
    if (guarantee) guarantee(&reserve);
    SetUnhandledExceptionFilter(topLevelFilter);
}

void setCrashContext(void* context) {
    g_context = context;
}

// Tries the snapshot first, then the process status functions. Clearing between them keeps a
// failed attempt's entries from mixing with the next one's.
bool listModules(std::vector<ProcessModule>& out) {
    out.clear();
    if (listWithToolHelp(out)) return true;
    out.clear();
    if (listWithProcessStatus(out)) return true;
    out.clear();
    return false;
}

void writeCrashReport(const CrashRecord& record, WriteStream& out) {
    CrashEnvironment env;
    env.productName = engineProductName();
    env.versionText = engineVersionText();
    env.editionText = engineEditionText();
    env.haveModules = listModules(env.modules);
    // This is the calling thread, so the report names the crashed thread only when written on it,
    // as happens inside the callback.
    env.threadId = GetCurrentThreadId();
    env.mainThreadId = g_mainThread;
    env.osName = osName();
    env.ieVersion = ieVersion();
    char language[128] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, language, sizeof language - 1);
    env.languageName = language;
    env.locale = GetUserDefaultLCID();
    env.codePage = GetACP();
    // Comes after the module list is filled, since frame names are looked up in it.
    walkStack(record, env.modules, env.frames);
    halvorn::writeCrashReport(record, env, out);
}

}  // namespace halvorn::platform
