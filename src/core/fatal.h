// The fatal-error path: one message box at most, then the process ends with exit code 1.
#pragma once

namespace halvorn {

// Shows a fatal text; the caption is "FATAL ERROR - <product name>".
using FatalDisplay = void (*)(const char* text, const char* caption);

[[noreturn]] void fatal(const char* fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
[[noreturn]] void fatalText(const char* text);
[[noreturn]] void internalError(const char* sourceFile, int line);
void setFatalDisplay(FatalDisplay display);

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
