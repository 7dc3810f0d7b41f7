// The run's one state: what the command line, the installer's own file and its script gave, the
// values the installer variables read, the progress shown and the windows that own the run's
// boxes. The entry makes one session and passes it down; drivers, phases and the user interface
// reach the run through it and through nothing else.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "startup/command_line.h"
#include "startup/exit_codes.h"
#include "startup/payload.h"
#include "startup/script_reader.h"
#include "system/file.h"

namespace halvorn {

// The installer's caption until the script names the product.
constexpr const char* kEngineCaption = "Halvorn Setup";

// Values of the installer variables that the script (or, for the uninstaller, the product's
// registration) supplies once they are known.
struct VariableValues {
    String sharedPath;  // SharedPath after its processing
    String displayVersion;
    String uninstallSubdir;
    String productDescription;
};

// What the progress display shows, and the clock of the current step.
struct ProgressState {
    uint32_t stepStamp = 0;
    String status;
    int percent = 0;
};

struct Session {
    const char* caption = kEngineCaption;
    void* instance = nullptr;   // the program's module, as the entry received it
    void* smallIcon = nullptr;  // a shared resource icon, never released
    // Set while the command line is parsed; afterwards only the automatic mode, the product name
    // and the installation directory change.
    CommandLineOptions options;
    File ownFile;  // the installer's own file, open for the whole installation
    PayloadReader payload;
    SetupScript script;
    VariableValues variables;
    ProgressState progress;
    // The windows that own the run's boxes and dialogs; none while they are not shown.
    void* backgroundWindow = nullptr;
    void* progressWindow = nullptr;
    // What went wrong, for the automation's [result] record: the run's last error message (shown or,
    // in automatic mode, not), or the first line of its error log at the end.
    String failureText;
    // Told the outcome and the exit code right before the process ends; the entry records the
    // automation's [result] through it (startup shows and records nothing itself).
    void (*beforeExit)(const Session& session, RunOutcome outcome, int exitCode) = nullptr;

    bool automatic() const { return options.automaticMode; }
    RunKind kind() const { return options.uninstallMode ? RunKind::Uninstall : RunKind::Install; }
    bool has(ProductFlag flag) const { return script.settings.has(flag); }
    ScriptSettings& settings() { return script.settings; }
    const ScriptSettings& settings() const { return script.settings; }
    ScriptRecords& records() { return script.records; }
    // Where the installer variables and the phases read the installation directory.
    String& installDir() { return options.installDir; }
    const String& installDir() const { return options.installDir; }
};

// Tears down the windows and OLE and ends the process with the exit code of `outcome` (by default
// 1 for every installation, 0 for an uninstallation unless cancelled; with /e the detailed codes).
// Every way out of a run ends here. Never returns.
[[noreturn]] void ExitInstaller(Session& session, RunOutcome outcome);

}  // namespace halvorn
