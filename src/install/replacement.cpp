// Gathering what the replacement rules need to know about the file at a destination, and the
// writer of installed files.
#include "install/replacement.h"

#include "core/path.h"
#include "install/file_writer.h"
#include "install/install_log_rules.h"
#include "install/replacement_rules.h"
#include "operations/pending_operations.h"
#include "platform/drives.h"
#include "platform/file_handle.h"
#include "platform/system_paths.h"
#include "startup/payload.h"
#include "startup/script_reader.h"
#include "system/file.h"
#include "system/file_system.h"

namespace halvorn {
namespace {

// Used as a mask: writeInstalledFile removes just these attributes from the destination, and only
// when the first write has failed.
constexpr uint32_t kClearedOnRetry = 0x7;  // read-only, hidden and system
constexpr int kNegativeSizeCode = 5;

FileStamp stampOf(const DateTime& t) {
    return FileStamp{t.year, t.month, t.day, t.hour, t.minute, t.second};
}

// Writes `data` to a new temporary file and returns its path; the system error is left behind
// when that fails.
bool writeTemporaryCopy(const void* data, int32_t size, String& tempPath) {
    File temp;
    if (temp.open(nullptr, File::TempInTempDir) != FileErrorCode::Success) return false;
    tempPath = temp.name();
    // An empty file needs no write, because the newly created temporary file is already the
    // complete copy.
    if (size == 0 || temp.write(data, size)) return true;
    // Closing and deleting the temporary file may change the system error, which the caller prints
    // in its report, so it is saved first and put back last.
    const uint32_t error = platform::lastError();
    temp.close();
    deleteFile(tempPath, DeleteNow);
    platform::setLastError(error);
    return false;
}

// Turns the stage at which the last attempt stopped into the reason that replaceAtRestart judges.
// Only a failed move needs the system error: a sharing or lock violation means the file is held,
// and for other errors fileInUse is asked before the failure counts as a refusal.
WriteFailure failureOf(const WriteOutcome& outcome, const String& path) {
    switch (outcome.stage) {
        case WriteStage::Data:
        case WriteStage::Written:
            return WriteFailure::DataNotWritten;
        case WriteStage::Verify:
            return WriteFailure::VerifyMismatch;
        case WriteStage::Move:
            break;
    }
    const bool held = outcome.error == platform::ErrorSharingViolation ||
                      outcome.error == platform::ErrorLockViolation || fileInUse(path);
    return held ? WriteFailure::DestinationHeld : WriteFailure::DestinationRefused;
}

}  // namespace

// Collects only the facts about dest that the entry's rules read, hands them to
// decideReplacementByFacts and carries out what its answer asks for. Facts not collected keep
// their defaults, so a file that no rule looks at is passed on as not existing.
ReplacementDecision decideReplacement(InstallRun& run, const ArchiveEntry& entry, const String& dest) {
    ExistingFile existing;
    if (replacementLooksForFile(entry.flags, entry.kind)) {
        existing.exists = fileExists(dest);
        FileInfo info;
        // When the file information cannot be read, stampKnown stays false and the rules treat the
        // date on disk as unknown.
        if (existing.exists && replacementReadsStamp(entry.flags, entry.kind) && fileInfo(dest, info)) {
            existing.stampKnown = true;
            existing.stamp = stampOf(info.lastWriteTime);
        }
        if (existing.exists && replacementReadsVersion(entry.kind, entry.text))
            existing.version = fileVersion(dest, VersionForm::Padded);
    }
    const ReplacementOutcome outcome = decideReplacementByFacts(entry, existing);
    if (outcome.logLine) run.operationLog.append(dest).append(outcome.logLine);
    if (outcome.recordForUninstaller) run.uninstallFiles.add(dest, UninstallFile);
    return ReplacementDecision{outcome.write, outcome.existed};
}

bool writeInstalledFile(InstallRun& run, const String& path, const void* data, int32_t size,
                        const FileStamp& stamp, String& sink, int32_t attributes, bool existedBefore,
                        bool& scheduled) {
    if (size < 0) ReportCorruptInstaller(run.session, kNegativeSizeCode);
    scheduled = false;
    const VerifyWrite verify = run.has(ProductFlag::VerifyWrites) ? VerifyWrite::Yes : VerifyWrite::No;
    WriteOutcome outcome;
    // Makes three attempts, with countdown at 2, 1 and 0. After the loop, outcome describes the
    // third one.
    for (int countdown = 2; countdown >= 0; --countdown) {
        outcome = writeFileThroughPartial(path, data, size, stamp, attributes, verify);
        if (outcome.stage == WriteStage::Written) {
            if (outcome.created) run.createdFiles.push_back(path);
            return true;
        }
        // A mismatch on the first or second attempt is tried again. On the third it ends here, so
        // the restart code below deals only with data that could not be written or moved.
        if (outcome.stage == WriteStage::Verify && countdown == 0) {
            // The data differ although every write succeeded: there is no system error to show.
            platform::setLastError(0);
            sink.append(failureReport(LanguageString(run.session, StringId::CouldNotWrite), path, String()));
            return false;
        }
        // Done once, after the first failure, so that both remaining attempts can benefit from it.
        if (countdown == 2 && run.has(ProductFlag::ClearAttributesOnRetry))
            clearAttributes(path, kClearedOnRetry);
    }

    String report;
    report.appendFormat("\r\n%s %s\r\n", LanguageString(run.session, StringId::CouldNotWrite).c_str(),
                        path.c_str());
    // Judged by the third attempt alone: a held file that existed before gives true, while a full
    // disk gives DataNotWritten and therefore false whatever the options say.
    bool tryRestart = replaceAtRestart(failureOf(outcome, path), existedBefore,
                                       run.has(ProductFlag::ReplaceNewFilesAtRestart));
    // A path without a drive letter (a network path) has no drive to test: it counts as present.
    const char letter = driveLetter(path);
    // A missing drive takes the place of the system's error text in the report and also cancels
    // the restart.
    if (letter != 0 && !platform::driveExists(path)) {
        report.appendFormat("Drive %c: is not present.\r\n", letter);
        tryRestart = false;
    } else {
        const String text = platform::systemErrorText(outcome.error);
        if (!text.empty()) report.append(text).append("\r\n\r\n");
    }
    if (tryRestart) {
        String tempPath;
        if (!writeTemporaryCopy(data, size, tempPath)) {
            report.appendFormat(
                "Failed to register '%s' for replacement because no temporary file could be "
                "created.\r\n%s\r\n\r\n",
                path.c_str(), platform::lastSystemErrorText().c_str());
        } else {
            tempPath = shortPath(tempPath);
            // Clears what earlier calls left behind, so that the error text of a failed
            // registration comes from moveFile.
            platform::setLastError(0);
            if (moveFile(tempPath, MoveAtRestart, path)) {
                run.settings().productFlags |= flagBit(ProductFlag::RestartNeeded);
                report.appendFormat(
                    "\"%s\" was successfully registered for replacement.\r\nTemporary file is \"%s\"\r\n"
                    "Reboot will be required.\r\n\r\n",
                    path.c_str(), tempPath.c_str());
                scheduled = true;
            } else {
                report.appendFormat(
                    "Failed to register '%s' for replacement with temporary file '%s'\r\n%s\r\n\r\n",
                    path.c_str(), tempPath.c_str(), platform::lastSystemErrorText().c_str());
                // Nothing will use the copy without a registration. It is deleted after the report
                // is formatted, since deleting may change the error printed there. After a
                // successful registration the copy must stay until the restart moves it.
                deleteFile(tempPath, DeleteNow);
            }
        }
    }
    (scheduled ? run.operationLog : sink).append(report);
    return false;
}

}  // namespace halvorn
