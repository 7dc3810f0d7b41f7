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
//
// The last record of a run says how it ended, with its exit code and the first line of what went
// wrong (the error log's first line, or the last error message, shown or not):
//
//   [result]
//   outcome=failed
//   exitcode=1
//   error=Could not write C:\Program Files\Hello\Uninstall.exe
//
// outcome is success, restart, cancelled or failed. A question or page that comes back unchanged
// when no scripted answer is left would come back forever (a volume file asked for again, a
// folder refused again): the run ends as cancelled instead. A record that cannot be appended is
// tried again for a while; failing that, the run ends with a message on standard error, so no
// record is ever dropped silently.
#pragma once

#include <utility>
#include <vector>

#include "core/string.h"
#include "startup/exit_codes.h"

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
    // After a question or page was recorded: ends the run as cancelled when it is the one recorded
    // just before and no scripted answer was left for it. `signature` is what it showed.
    void endIfRepeatedUnanswered(const String& signature, bool answered);
    // The run's [result] record (nothing when automation is off).
    void recordResult(RunOutcome outcome, int exitCode, const String& error);

    // How the run ends when the automation cannot go on: the entry passes ExitInstaller with the
    // run's session. Without it the process ends with the outcome's classic installation code.
    using EndRun = void (*)(void* context, RunOutcome outcome);
    void setEndRun(EndRun handler, void* context);

    // For tests and for programs that set the automation up themselves.
    void configure(const String& recordPath, const String& answers);

    static String escape(const String& value);

private:
    Automation();
    [[noreturn]] void endRun(RunOutcome outcome);

    bool active_ = false;
    String recordPath_;
    std::vector<String> answers_;
    size_t nextAnswer_ = 0;
    String lastQuestion_;
    EndRun endRun_ = nullptr;
    void* endRunContext_ = nullptr;
    bool ending_ = false;  // the run is ending because records cannot be written
};

}  // namespace halvorn::ui
