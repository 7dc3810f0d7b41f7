// Automation of the user interface, for unattended deployments and tests.
//
// When the environment variable HALVORN_AUTOMATION names a file, no message box or dialog is
// shown: each one is appended to that file as a record, and its answer is taken from the list in
// HALVORN_ANSWERS (answers separated by ';', used in order; when the list runs out, a box takes
// its default button). A record reads:
//
//   [messagebox]
//   icon=error
//   buttons=ok
//   caption=FATAL ERROR - Halvorn Setup
//   text=Line one\r\nline two
//   answer=ok
//
// Values escape backslash, carriage return, line feed and tab as \\, \r, \n and \t, so a record
// is always one line per field. Dialogs use the same form with their own kind and fields.
#pragma once

#include <utility>
#include <vector>

#include "core/string.h"

namespace halvorn::ui {

class Automation {
public:
    // The process-wide automation state, read from the environment on first use.
    static Automation& instance();

    bool active() const { return active_; }
    // The next scripted answer, or false when the list is used up.
    bool nextAnswer(String& answer);
    // Appends one record; fields keep their order.
    void record(const char* kind, const std::vector<std::pair<const char*, String>>& fields);

    // For tests and for programs that set the automation up themselves.
    void configure(const String& recordPath, const String& answers);

    static String escape(const String& value);

private:
    Automation();
    bool active_ = false;
    String recordPath_;
    std::vector<String> answers_;
    size_t nextAnswer_ = 0;
};

}  // namespace halvorn::ui
