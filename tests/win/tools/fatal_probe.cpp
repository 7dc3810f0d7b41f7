// Ends through the fatal path with its display going through the user-interface seam. "nested"
// fails again from inside the display; "long" formats a text of 10,000 characters.
#include <cstring>
#include <string>

#include "core/fatal.h"
#include "ui/message_box.h"

namespace {

void nestedDisplay(const char* text, const char* caption) {
    halvorn::ui::showFatalMessage(text, caption);
    halvorn::fatalText("a second fatal error while the first box is open");
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    halvorn::setFatalDisplay(std::strcmp(mode, "nested") == 0 ? &nestedDisplay : &halvorn::ui::showFatalMessage);
    if (std::strcmp(mode, "long") == 0) {
        const std::string text(10000, 'x');
        halvorn::fatal("%s", text.c_str());
    }
    halvorn::fatal("first failure: %d", 42);
}
