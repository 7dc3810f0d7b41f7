// The exit code of a run's outcome; portable, so the table is tested natively.
#include "startup/exit_codes.h"

namespace halvorn {

int exitCodeFor(ExitCodes codes, RunKind kind, RunOutcome outcome) {
    if (codes == ExitCodes::Detailed) {
        switch (outcome) {
            case RunOutcome::Succeeded:
                return kExitSuccess;
            case RunOutcome::RestartNeeded:
                return kExitRestartNeeded;
            case RunOutcome::Cancelled:
                return kExitCancelled;
            case RunOutcome::Failed:
                return kExitFailed;
        }
        return kExitFailed;
    }
    // An installation ends with 1, also a successful one; an uninstallation with 0, except when
    // the user declines (or a fatal error ends it, which the fatal path does with 1 of its own).
    if (kind == RunKind::Install) return 1;
    return outcome == RunOutcome::Cancelled ? 1 : 0;
}

int fatalExitCode(ExitCodes codes) {
    return codes == ExitCodes::Detailed ? kExitFailed : 1;
}

RunOutcome finishedOutcome(bool errorsLogged, bool restartNeeded) {
    if (errorsLogged) return RunOutcome::Failed;
    return restartNeeded ? RunOutcome::RestartNeeded : RunOutcome::Succeeded;
}

const char* outcomeName(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Succeeded:
            return "success";
        case RunOutcome::RestartNeeded:
            return "restart";
        case RunOutcome::Cancelled:
            return "cancelled";
        case RunOutcome::Failed:
            return "failed";
    }
    return "failed";
}

String firstTextLine(const String& text) {
    int32_t start = 0;
    const int32_t n = text.length();
    while (start < n) {
        int32_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
        String line = text.substr(start, end - start);
        if (!line.isBlank()) {
            line.trim();
            return line;
        }
        start = end + 1;
    }
    return String();
}

}  // namespace halvorn
