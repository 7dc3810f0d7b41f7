/*
 * Stands in for the user during an unattended run: questions and the result go to a record file,
 * and answers come from a scripted list. The constructor passes the two environment variables to
 * configure, which switches the automation on and splits the answers that nextAnswer then hands
 * out in order. record does not look at active_, so callers check it first, as recordResult does.
 * A record that cannot be written, or an unanswered question that repeats, leads to endRun, which
 * calls the installed handler and then exits the process.
 */
#include "ui/automation.h"

#include "platform/process.h"
#include "platform/system_paths.h"

namespace halvorn::ui {
namespace {

// 50 attempts with a pause of 20 ms after each give a blocked file about one second to become
// free.
constexpr int kAppendAttempts = 50;
constexpr uint32_t kAppendPauseMs = 20;

}  // namespace

Automation& Automation::instance() {
    static Automation automation;
    return automation;
}

Automation::Automation() {
    String path, answers;
    if (platform::environmentVariable("HALVORN_AUTOMATION", path) && !path.isBlank()) {
        platform::environmentVariable("HALVORN_ANSWERS", answers);
        configure(path, answers);
    }
}

void Automation::configure(const String& recordPath, const String& answers) {
    recordPath_ = recordPath;
    active_ = !recordPath.isBlank();
    answers_.clear();
    nextAnswer_ = 0;
    String rest = answers;
    // An empty item before a separator keeps its place as an empty answer, while an empty last
    // item is dropped: "ok;;no" gives "ok", "" and "no", but "ok;" gives just "ok".
    for (;;) {
        const int32_t cut = rest.find(';');
        String item = cut < 0 ? rest : rest.substr(0, cut);
        item.trim();
        if (!item.empty() || cut >= 0) answers_.push_back(item);
        if (cut < 0) break;
        rest.removeFirst(cut + 1);
    }
}

bool Automation::nextAnswer(String& answer) {
    if (nextAnswer_ >= answers_.size()) return false;
    answer = answers_[nextAnswer_++];
    return true;
}

String Automation::escape(const String& value) {
    String out;
    for (int32_t i = 0; i < value.length(); ++i) {
        const char c = value[i];
        switch (c) {
            // Escaping the backslash itself keeps the text reversible: a path containing \n as two
            // characters becomes \\n and cannot be mistaken for a line feed.
            case '\\':
                out.append("\\\\");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\t':
                out.append("\\t");
                break;
            default:
                out.appendChar(c);
        }
    }
    return out;
}

void Automation::record(const char* kind, const std::vector<std::pair<const char*, String>>& fields) {
    if (ending_) return;
    String text;
    text.appendChar('[').append(kind).append("]\r\n");
    for (const auto& [name, value] : fields)
        text.append(name).appendChar('=').append(escape(value)).append("\r\n");
    text.append("\r\n");
    // Another process may hold the file for a moment (a reader of the records, a virus scanner).
    for (int attempt = 0; attempt < kAppendAttempts; ++attempt) {
        if (platform::appendToFile(recordPath_.c_str(), text.data(), text.length())) return;
        platform::sleepMs(kAppendPauseMs);
    }
    // Must be set before endRun: the handler may record the run's result, which would otherwise go
    // through all the attempts again and come back here.
    ending_ = true;
    const String message = String::formatted(
        "Halvorn Setup: the automation record could not be written to \"%s\" (%s); the run ends.\r\n",
        recordPath_.c_str(), platform::lastSystemErrorText().c_str());
    platform::writeStandardError(message.c_str());
    endRun(RunOutcome::Failed);
}

void Automation::endIfRepeatedUnanswered(const String& signature, bool answered) {
    // Compared before lastQuestion_ is overwritten. An answered repeat does not end the run but is
    // remembered, so the same question unanswered next time does.
    const bool repeated = !answered && signature == lastQuestion_;
    lastQuestion_ = signature;
    if (repeated) endRun(RunOutcome::Cancelled);
}

void Automation::recordResult(RunOutcome outcome, int exitCode, const String& error) {
    if (!active_) return;
    record("result", {{"outcome", String(outcomeName(outcome))},
                      {"exitcode", String::fromInt(exitCode)},
                      {"error", error}});
}

void Automation::setEndRun(EndRun handler, void* context) {
    endRun_ = handler;
    endRunContext_ = context;
}

void Automation::endRun(RunOutcome outcome) {
    if (endRun_) endRun_(endRunContext_, outcome);
    // Reached without a handler or when the handler returns, which keeps the [[noreturn]] promise.
    platform::exitProcess(exitCodeFor(ExitCodes::Classic, RunKind::Install, outcome));
}

}  // namespace halvorn::ui
