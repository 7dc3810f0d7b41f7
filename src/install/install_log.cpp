/*
 * Ends an installation for the user and for the log. Failures collect in the run's error log; at
 * the run's end writeInstallLog tells the user the outcome, then builds a section from the run's
 * facts and texts and appends it to Install.LOG. The crash hook puts its report into the same
 * error log and takes the same path without dialogs. Viewing comes last, because the section must
 * be on disk first.
 */
#include "install/install_log.h"

#include "core/date_time.h"
#include "core/memory_stream.h"
#include "core/message_format.h"
#include "core/path.h"
#include "install/install_log_rules.h"
#include "platform/file_handle.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "system/file.h"
#include "system/file_system.h"
#include "system/processes.h"
#include "ui/message_box.h"
#include "ui/summary_dialog.h"
#include "ui/user_messages.h"

namespace halvorn {
namespace {

// 100 attempts with 10 ms pauses give a held file about one second to become free before the
// append is given up.
constexpr int kAppendAttempts = 100;
constexpr uint32_t kAppendPauseMs = 10;

}  // namespace

String installLogPath(const InstallRun& run) {
    return join(join(run.installDir(), run.session.settings().uninstallSubdir), kInstallLogName);
}

bool appendToFile(const String& path, const String& text) {
    // Sets the last error itself, because no file is opened on this way out and a caller reading
    // the error would otherwise see an older one.
    if (path.empty()) {
        platform::setLastError(platform::ErrorInvalidName);
        return false;
    }
    for (int attempt = 0; attempt < kAppendAttempts; ++attempt) {
        File file;
        const FileErrorCode opened =
            file.open(path, File::Append | File::NoSharingRetry, File::kNormalAttributes);
        if (opened == FileErrorCode::Success && file.write(text.data(), text.length())) return true;
        // Only another process holding the file is worth waiting for.
        if (opened != FileErrorCode::Success && opened != FileErrorCode::Locked) return false;
        file.close();
        platform::sleepMs(kAppendPauseMs);
    }
    return false;
}

// errors is a copy, so the completion sentence added below reaches the file but not run.errorLog,
// which still tells whether the run failed.
void writeInstallLog(InstallRun& run, LogOccasion occasion, String errors) {
    const bool interactive = occasion == LogOccasion::RunEnd;
    ScriptSettings& s = run.settings();
    Session& session = run.session;
    const bool automatic = session.automatic();
    // Taken before the completion sentence is added; tested afterwards, a run without errors would
    // count as failed and be logged even without AlwaysWriteLog.
    const bool hadErrors = !errors.empty();
    const String path = installLogPath(run);
    bool offerView = false;
    if (interactive && hadErrors) {
        if (!automatic)
            offerView = askYesNo(
                session, fillMessage(LanguageString(session, StringId::ViewProblemLogQuestion), {path}),
                LanguageString(session, StringId::InstallProblemsCaption));
    } else if (interactive) {
        const String sentence = LanguageString(session, StringId::InstallCompleteCaption);
        const CompletionNotice notice = completionNotice(s, automatic);
        if (notice == CompletionNotice::Message)
            plainMessage(session, LanguageString(session, StringId::InstallComplete), sentence,
                         ui::ButtonsOk | ui::IconInformation);
        else if (notice == CompletionNotice::Summary)
            run.finishChoices = showSummaryDialog(session);
        errors.append(sentence).append("\r\n\r\n");
    }

    // In a crash hadErrors is true, as the hook has just appended its report, so a crash is logged
    // whatever the setting.
    if (s.has(ProductFlag::AlwaysWriteLog) || hadErrors) {
        InstallLogFacts facts;
        facts.productName = s.productName;
        facts.installDate = DateTime::now().format(kInstallLogDateFormat);
        facts.uninstallSupport = s.has(ProductFlag::UninstallSupport);
        facts.reinstall = interactive && run.reinstalling;
        facts.installDir = run.installDir();
        facts.displayVersion = s.displayVersion;
        facts.previousVersion = run.previousVersion;
        facts.osName = platform::osName();
        // A log that cannot be written is not reported; there is only nothing to open.
        if (!appendToFile(path, installLogSection(facts, run.operationLog, errors))) offerView = false;
    }
    if (offerView) viewInstallLog(run);
}

// Call it straight after the failing operation: the system text is read from the thread's last
// error, which a later call may replace.
void reportFailure(InstallRun& run, StringId message, const String& path) {
    run.errorLog.append(
        failureReport(LanguageString(run.session, message), path, platform::lastSystemErrorText()));
}

void viewInstallLog(InstallRun& run) {
    const String path = installLogPath(run);
    // The shell picks the program for the file type, and Notepad is the fallback when that fails.
    // The quotes below keep a path with blanks in one argument.
    if (shellOpen(path, String(), programFolder(), String(), platform::ShowNormal)) return;
    runProcess(String("notepad.exe \"") + path + "\"", RunStartOnly);
}

long onInstallerCrash(const CrashRecord& record, void* context) {
    auto* run = static_cast<InstallRun*>(context);
    if (!run) return 0;
    MemoryWriteStream report;
    platform::writeCrashReport(record, report);
    // The texts are taken as they stand: the only other thread (the notification) never writes
    // them, and a crash there while the main thread appends is not worth a lock on every append.
    run->errorLog.append("\r\nINSTALLER CRASHED!\r\n").append(report.text());
    writeInstallLog(*run, LogOccasion::Crash, run->errorLog);
    return 0;
}

}  // namespace halvorn
