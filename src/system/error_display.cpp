// The display of the library's error messages.
#include "system/error_display.h"

#include "platform/file_handle.h"

namespace halvorn {
namespace {

// A process-wide service like the fatal display, set once by the entry; not run state.
ErrorDisplay g_display = nullptr;

}  // namespace

void setErrorDisplay(ErrorDisplay display) {
    g_display = display;
}

void showError(const char* text, const char* caption) {
    if (!g_display) return;
    const uint32_t error = platform::lastError();
    g_display(text, caption);
    platform::setLastError(error);
}

}  // namespace halvorn
