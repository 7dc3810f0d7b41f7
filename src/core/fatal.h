// The fatal-error path: one message box at most, then the process ends with exit code 1 (or the
// code the entry chose for failures, see setFatalExit).
#pragma once

namespace halvorn {

// Shows a fatal text; the caption is "FATAL ERROR - <product name>".
using FatalDisplay = void (*)(const char* text, const char* caption);

[[noreturn]] void fatal(const char* fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
[[noreturn]] void fatalText(const char* text);
[[noreturn]] void internalError(const char* sourceFile, int line);
void setFatalDisplay(FatalDisplay display);
// Told the fatal text and the exit code right before the process ends (the automation's result).
using FatalNotice = void (*)(const char* text, int exitCode);
// The exit code of the fatal path (1 unless set) and who is told about it; set once by the entry.
void setFatalExit(int exitCode, FatalNotice notice);

// The engine's identity as messages and the crash report show it.
void setEngineProductName(const char* name);
const char* engineProductName();
const char* engineVersionText();
const char* engineEditionText();

}  // namespace halvorn

// A consistency check whose failure is a programming error.
#define HALVORN_CHECK(condition) \
    ((condition) ? (void)0 : ::halvorn::internalError(::halvorn::detail::baseName(__FILE__), __LINE__))

namespace halvorn::detail {
constexpr const char* baseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}
}  // namespace halvorn::detail
