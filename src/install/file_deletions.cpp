/*
 * Searches the disk for the files each deletion record names and removes those that meet the
 * record's condition. For each record the patterns are expanded and split into lines, all matches
 * are collected, and only then is each file judged and deleted. A file that cannot be deleted now
 * is, if the record allows it, registered for deletion at the next restart, which also marks the
 * product as needing one. Results go to the run's operation log, failed registrations to its error
 * log.
 */
#include "install/file_deletions.h"

#include <set>
#include <string>

#include "core/path.h"
#include "install/file_deletion_rules.h"
#include "operations/pending_operations.h"
#include "platform/system_paths.h"
#include "startup/payload.h"
#include "startup/variables.h"
#include "system/file_system.h"
#include "ui/user_messages.h"

namespace halvorn {
namespace {

// The damaged-installer code of a deletion record whose date cannot be read.
constexpr int kCodeBadDeletionDate = 65;
constexpr uint32_t kReadOnlyHiddenSystem = 0x7;
// Linked folders are not followed: a link back up the tree would never end the search.
constexpr uint32_t kReparsePoint = 0x400;

// The matched files of one record, each once (paths compared in lower case), in the order found.
class MatchList {
public:
    // Files are listed first, then the subfolders in a second pass with "*", because a pattern
    // such as "*.tmp" would miss most folder names. The name part goes down unchanged: from
    // "C:\App\*.tmp" the folder "sub" is searched as "C:\App\sub\*.tmp".
    void search(const String& pattern, bool recursive) {
        const String folder = directoryPart(pattern);
        const String name = fileNamePart(pattern);
        FolderReader reader;
        FileInfo info;
        for (bool more = reader.first(join(folder, name), info); more; more = reader.next(info))
            if (!info.isFolder()) add(join(folder, info.name));
        if (!recursive) return;
        FolderReader folders;
        for (bool more = folders.first(join(folder, "*"), info); more; more = folders.next(info))
            if (info.isFolder() && (info.attributes & kReparsePoint) == 0)
                search(join(join(folder, info.name), name), true);
    }
    const std::vector<String>& paths() const { return paths_; }

private:
    // The lower-case copy serves only the comparison; the path is kept as it was found. A file
    // matched by both "*.tmp" and "a.*" is therefore handled once.
    void add(const String& path) {
        String key = path;
        if (seen_.insert(key.toLower().std()).second) paths_.push_back(path);
    }
    std::vector<String> paths_;
    std::set<std::string> seen_;
};

void deleteMatched(InstallRun& run, const FileDeletion& record, const String& path) {
    FileInfo info;
    if (!fileInfo(path, info)) return;  // gone meanwhile
    // The record's value is read only now, so a record that matches nothing never judges it.
    const DeletionVerdict verdict =
        deletionVerdict(static_cast<int8_t>(record.condition), record.value, info.lastWriteTime, info.size);
    if (verdict == DeletionVerdict::BadDate) ReportCorruptInstaller(run.session, kCodeBadDeletionDate);
    if (verdict == DeletionVerdict::Keep) return;
    clearAttributes(path, kReadOnlyHiddenSystem);
    if (deleteFile(path, DeleteNow)) {
        run.operationLog.appendFormat("Deleted file: %s\r\n", path.c_str());
        return;
    }
    // Fetched at once, before another system call can replace the last error.
    const String reason = platform::lastSystemErrorText();
    if ((record.flags & storedValue(FileDeletionFlag::DeleteAtRestart)) == 0) {
        run.operationLog.appendFormat("Failed to delete file '%s': %s\r\n\r\n", path.c_str(), reason.c_str());
        return;
    }
    run.operationLog.appendFormat("File '%s' will be deleted after rebooting: %s\r\n\r\n", path.c_str(),
                                  reason.c_str());
    // The restart flag is set only when the registration succeeded, as otherwise a restart would
    // remove nothing. On failure the error text is read anew, since it belongs to this second
    // attempt.
    if (deleteFile(path, DeleteAtRestart))
        run.settings().productFlags |= flagBit(ProductFlag::RestartNeeded);
    else
        run.errorLog.appendFormat("Failed to register '%s' for deletion: %s\r\n\r\n", path.c_str(),
                                  platform::lastSystemErrorText().c_str());
}

}  // namespace

// Collecting a record's matches before deleting keeps the folders unchanged while they are being
// listed. The list is new for each record, so a file kept by one record can still be deleted by a
// later one.
void runDeletions(InstallRun& run) {
    const String installDir = run.installDir();
    for (FileDeletion& record : run.records().deletions) {
        ExpandVariables(run.session, record.fileSpec);
        MatchList matches;
        for (const DeletionLine& line : deletionLines(record.fileSpec, installDir))
            for (const String& pattern : line.patterns) matches.search(pattern, line.recursive);
        for (const String& path : matches.paths()) deleteMatched(run, record, path);
    }
    // Reached without any records too, so the progress moves on either way.
    setProgress(run.session, 27);
}

}  // namespace halvorn
