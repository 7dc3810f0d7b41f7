// The plain fatal path, shared by every part of the program and by the tests.
#include "core/fatal.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/text_format.h"

namespace halvorn {
namespace {

// Without a display (native tools and tests) the text goes to standard error.
void stderrDisplay(const char* text, const char* caption) {
    std::fputs(caption, stderr);
    std::fputc('\n', stderr);
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

FatalDisplay g_display = &stderrDisplay;
FatalNotice g_notice = nullptr;
int g_exitCode = 1;
std::atomic<bool> g_shown{false};
const char* g_productName = "Halvorn Setup";

}  // namespace

void setFatalDisplay(FatalDisplay display) {
    g_display = display ? display : &stderrDisplay;
}

void setFatalExit(int exitCode, FatalNotice notice) {
    g_exitCode = exitCode;
    g_notice = notice;
}

void setEngineProductName(const char* name) {
    g_productName = name ? name : "";
}
const char* engineProductName() {
    return g_productName;
}
const char* engineVersionText() {
    return "";
}
const char* engineEditionText() {
    return "Engine";
}

void fatalText(const char* text) {
    // Only the first fatal error of the process shows anything; a second one (another thread,
    // or a failure inside the display) goes straight to the exit.
    if (!g_shown.exchange(true)) {
        char caption[512];
        formatInto(caption, sizeof caption, "FATAL ERROR - %s", g_productName);
        g_display(text ? text : "", caption);
        if (g_notice) g_notice(text ? text : "", g_exitCode);
    }
    std::exit(g_exitCode);
}

void fatal(const char* fmt, ...) {
    char text[4096];
    va_list args;
    va_start(args, fmt);
    formatText(text, sizeof text, fmt, args);
    va_end(args);
    fatalText(text);
}

void internalError(const char* sourceFile, int line) {
    fatal("Internal Fatal Error\r\nModule: %s\r\nLine: %d", sourceFile, line);
}

}  // namespace halvorn
