// The run's one state: what the command line, the installer's own file and its script gave, the
// values the installer variables read, the progress shown and the windows that own the run's
// boxes. The entry makes one session and passes it down; drivers, phases and the user interface
// reach the run through it and through nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/string.h"
#include "format/bitmap.h"
#include "platform/dialog.h"
#include "platform/unique_handle.h"
#include "platform/worker_thread.h"
#include "startup/background_settings.h"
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
    uint32_t pumpStamp = 0;  // when the window's messages were last handled
    String status;
    int percent = 0;
    int shownPercent = -1;  // the value the progress window was last sent (-1: none yet)
};

// The small state of the user interface: the busy cursor's nesting, which font faces the system
// has (lower-cased face, installed), the wizard's picture, what answers the progress window.
struct InterfaceState {
    int busyCursorDepth = 0;
    std::vector<std::pair<String, bool>> installedFaces;
    Bitmap wizardPicture;                                     // loaded once, on first use
    std::unique_ptr<platform::DialogHandler> progressDialog;  // while progressWindow exists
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
    // What the background window draws, and the windows that own the run's boxes and dialogs
    // (the progress window first, else the background window); none while they are not shown.
    BackgroundSettings background;
    platform::UniqueWindow backgroundWindow;
    platform::UniqueWindow progressWindow;
    InterfaceState ui;

    // What went wrong, for the automation's [result] record: the run's last error message (shown or,
    // in automatic mode, not), or the first line of its error log at the end.
    String failureText;
    // Told the outcome and the exit code right before the process ends; the entry records the
    // automation's [result] through it (startup shows and records nothing itself).
    void (*beforeExit)(const Session& session, RunOutcome outcome, int exitCode) = nullptr;

    // The web notice after the run (install driver or entry); the exit waits for it a while.
    platform::WorkerOwner notification;

    bool automatic() const { return options.automaticMode; }
    RunKind kind() const { return options.uninstallMode ? RunKind::Uninstall : RunKind::Install; }
    // The window that owns message boxes and dialogs; null for none.
    void* ownerWindow() const { return progressWindow ? progressWindow.get() : backgroundWindow.get(); }
    bool has(ProductFlag flag) const { return script.settings.has(flag); }
    ScriptSettings& settings() { return script.settings; }
    const ScriptSettings& settings() const { return script.settings; }
    ScriptRecords& records() { return script.records; }
    // Where the installer variables and the phases read the installation directory.
    String& installDir() { return options.installDir; }
    const String& installDir() const { return options.installDir; }
};

// Tears down the windows, waits for the web notice (no longer than its time limit), ends OLE and
// the process with the exit code of `outcome` (by default 1 for every installation, 0 for an
// uninstallation unless cancelled; with /e the detailed codes).
// Every way out of a run ends here. Never returns.
[[noreturn]] void ExitInstaller(Session& session, RunOutcome outcome);

}  // namespace halvorn
