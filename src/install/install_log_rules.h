// The text of an Install.LOG section and the choice of how a finished installation tells the
// user about its end; no system calls, so every combination is checked natively.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "format/script_settings.h"

namespace halvorn {

constexpr const char* kInstallLogName = "Install.LOG";
constexpr const char* kInstallLogDateFormat = "d-M-yy h:ii:ssap";

// The facts the header lines are made of.
struct InstallLogFacts {
    String productName;
    String installDate;  // already formatted
    bool uninstallSupport = false;
    bool reinstall = false;
    String installDir;
    String displayVersion;
    String previousVersion;
    String osName;
};

String installLogHeader(const InstallLogFacts& facts);
// The header, an empty line, the operation log (unless blank) with a line break, then `errors`.
String installLogSection(const InstallLogFacts& facts, const String& operationLog, const String& errors);

// The failure report that phases append to the error log: the message, the path, the system's
// text for the error (possibly empty) and an empty line: "%s %s\r\n%s\r\n\r\n".
String failureReport(const String& message, const String& path, const String& systemText);

// How a run without errors tells the user it has finished.
enum class CompletionNotice { None, Message, Summary };
// May switch off the summary's offer to view the log (option bit 57) in `s`: without option bit 6
// there will be no log to view.
CompletionNotice completionNotice(ScriptSettings& s, bool automatic);

// Whether the run restarts the computer at its end. A restart is only ever needed when option
// bit 14 is set; in automatic mode it happens without asking unless option bit 41 asks for a
// question, but never after a run whose error log is not empty: a failed run must not restart a
// machine nobody watches.
enum class RestartDecision { None, Now, Ask };
RestartDecision restartDecision(bool restartNeeded, bool automatic, bool askWhenAutomatic, bool errorsLogged);

}  // namespace halvorn
