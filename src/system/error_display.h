// How this library's own error messages (a registry failure the caller asked to see, a program
// that cannot be started) reach the user. The library shows nothing itself: the entry installs a
// display that goes through the user interface, as it does for the fatal path.
#pragma once

namespace halvorn {

using ErrorDisplay = void (*)(const char* text, const char* caption);

// Null removes the display: errors are then shown nowhere (tools and tests without a user).
void setErrorDisplay(ErrorDisplay display);
// Hands a message to the display, keeping the thread's last error as it was.
void showError(const char* text, const char* caption);

}  // namespace halvorn
