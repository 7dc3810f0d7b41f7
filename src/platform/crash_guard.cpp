// The crash guard: while a guarded step runs, the top-level exception filter jumps back to the
// guard instead of reporting the crash.
#include "platform/crash_guard.h"

#include <windows.h>

#include "core/crash_report.h"

namespace halvorn::platform {
namespace {

// Where a crash in the guarded step continues. Like the crash handler's context, this is process
// state by nature: the filter is handed nothing else. Only set while a guarded step runs.
void* g_resume[5];
volatile bool g_guarding = false;

LONG WINAPI guardFilter(EXCEPTION_POINTERS* ep) {
    if (!g_guarding || !ep || !ep->ExceptionRecord || crashHandlerIgnores(ep->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    __builtin_longjmp(g_resume, 1);
}

// On i686 the frame handlers of a thread are chained from fs:[0]; x64 finds them in tables and
// has no chain to put back.
#if defined(__i386__)
void* handlerChain() {
    void* chain = nullptr;
    asm volatile("movl %%fs:0, %0" : "=r"(chain));
    return chain;
}
void restoreHandlerChain(void* chain) {
    asm volatile("movl %0, %%fs:0" : : "r"(chain) : "memory");
}
#else
void* handlerChain() {
    return nullptr;
}
void restoreHandlerChain(void*) {}
#endif

}  // namespace

bool runCrashGuarded(void (*work)(void*), void* context) {
    // The frame handlers of the abandoned frames must not stay chained: the chain is put back as
    // it was when the step began.
    void* volatile handlers = handlerChain();
    volatile LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(guardFilter);
    volatile bool finished = false;
    if (__builtin_setjmp(g_resume) == 0) {
        g_guarding = true;
        work(context);
        finished = true;
    } else {
        restoreHandlerChain(handlers);
    }
    g_guarding = false;
    SetUnhandledExceptionFilter(previous);
    return finished;
}

}  // namespace halvorn::platform
