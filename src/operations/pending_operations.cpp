// Deleting and moving files now or at the next restart, and the uninstaller's self-removal.
#include "operations/pending_operations.h"

#include "core/path.h"
#include "operations/batch_runner.h"
#include "operations/pending_operations_rules.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/pending_files.h"
#include "platform/process.h"
#include "platform/process_control.h"
#include "platform/security.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "system/file.h"
#include "system/file_system.h"
#include "system/registry.h"

namespace halvorn {
namespace {

constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingRenamesValue = "PendingFileRenameOperations";
// Attempts at a batch name that nothing has taken yet.
constexpr int kBatchNameAttempts = 64;

// Sets the last error and returns false, so that a refused argument reaches the caller the same
// way as a failed system call.
bool fail(uint32_t error) {
    platform::setLastError(error);
    return false;
}

bool ntFamily() {
    return platform::versionInfo().platform == VersionRecord::WindowsNT;
}

// Where the NT family has wininit.exe in its Windows folder, "[rename]" lines are honoured too.
bool hasWininit() {
    return fileExists(join(platform::windowsDirectory(), "wininit.exe"));
}

// The NT family is asked first, where a null target means deletion at restart. If that fails,
// wininit.ini serves only where wininit.exe exists; outside the NT family it is the only way.
bool scheduleDeletion(const String& path) {
    if (ntFamily()) {
        if (platform::moveFileEx(path.c_str(), nullptr, platform::MoveDelayUntilReboot)) return true;
        if (!hasWininit()) return false;
    }
    // In wininit.ini a target of "NUL" means deletion. The short path is used because wininit.exe
    // does not handle long names.
    return scheduleRenameAtRestart("NUL", shortPath(path));
}

// A scheduled move returns true like a finished one; the last error kScheduledForRestart is what
// tells the caller that a restart is still needed.
bool scheduleMove(const String& source, const String& target) {
    if (ntFamily()) {
        if (platform::moveFileEx(source.c_str(), target.c_str(),
                                 platform::MoveReplaceExisting | platform::MoveDelayUntilReboot)) {
            platform::setLastError(kScheduledForRestart);
            return true;
        }
        // The lookup of wininit.exe may overwrite the last error, so the reason for the failed
        // move is kept and put back.
        const uint32_t error = platform::lastError();
        const bool wininit = hasWininit();
        platform::setLastError(error);
        if (!wininit) return false;
    }
    if (!scheduleRenameAtRestart(shortPath(target), shortPath(source))) return false;
    platform::setLastError(kScheduledForRestart);
    return true;
}

// Creates the self-removal batch under a name nothing has taken in the temporary folder: the file
// is made new, never opened through something already at its path. "" when that fails.
String writeSelfRemovalBatch(const String& programPath, const String& installFolder,
                             const String& uninstallSubdir) {
    const String folder = platform::tempDirectory();
    // Mixing the tick count with a stack address makes it less likely that two processes starting
    // at the same moment try the same names.
    uint32_t seed = platform::tickCount() ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&folder));
    // The step runs modulo 2^32 and visits every value before repeating, so no attempt tries a
    // name twice: seed 0 is followed by 1, then 2654435762.
    for (int attempt = 0; attempt < kBatchNameAttempts; ++attempt, seed = seed * 2654435761u + 1) {
        const String path = join(folder, selfRemovalBatchName(seed));
        uint32_t error = 0;
        platform::UniqueFileHandle file =
            platform::createNewFile(path.c_str(), platform::AccessWriteBit, platform::ShareNothing, error);
        if (!file) {
            // Only a taken name is worth another attempt; other errors, such as a missing folder,
            // would not change with the name.
            if (error == platform::ErrorFileExists) continue;
            return String();
        }
        const String text = selfRemovalBatchText(programPath, installFolder, uninstallSubdir, path);
        uint32_t written = 0;
        // A short write counts as a failure too, since a batch cut off in the middle must not be
        // run; the partial file is deleted below.
        const bool ok =
            platform::writeFile(file.get(), text.data(), static_cast<uint32_t>(text.length()), written) &&
            written == static_cast<uint32_t>(text.length());
        file.reset();  // closed before the batch is run or deleted
        if (ok) return path;
        platform::systemDeleteFile(path.c_str());
        return String();
    }
    return String();
}

}  // namespace

// The loop runs at most twice. When an immediate deletion fails and DeleteRetryAtRestart is set,
// DeleteAtRestart is added (0x10 becomes 0x12) and the second pass returns from the scheduling
// branch.
bool deleteFile(const String& path, uint32_t flags) {
    for (;;) {
        if (path.empty()) return fail(platform::ErrorInvalidParameter);
        if (!(flags & DeleteKeepAttributes)) {
            const uint32_t attributes = platform::fileAttributes(path.c_str());
            // The system's invalid marker has all bits set and would pass the read-only test, so
            // it is excluded first.
            if (attributes != platform::kInvalidAttributes && (attributes & platform::AttributeReadOnly))
                platform::setFileAttributes(path.c_str(),
                                            attributes & ~uint32_t{platform::AttributeReadOnly});
        }
        // The order decides between combined flags: restart wins over the recycle bin, and a
        // failed recycling returns at once without the retry at restart.
        if (flags & DeleteAtRestart) return scheduleDeletion(path);
        if (flags & DeleteToRecycleBin) return platform::recycleFile(path.c_str()) == 0;
        if (platform::systemDeleteFile(path.c_str())) return true;
        if (!(flags & DeleteRetryAtRestart)) return false;
        const uint32_t error = platform::lastError();
        // A file that is already gone leaves nothing to schedule, so the retry is skipped.
        if (error == platform::ErrorFileNotFound || error == platform::ErrorPathNotFound) return false;
        flags |= DeleteAtRestart;
    }
}

// Arguments and source are checked before anything is changed. The target is then cleared or
// tested, its folder created if asked, and only after that is the move scheduled, copied or done
// directly. Failures are explained through the last error.
bool moveFile(const String& source, uint32_t flags, const String& givenTarget) {
    if (source.empty() || givenTarget.empty()) return fail(platform::ErrorInvalidParameter);
    if (!fileExists(source)) return fail(platform::ErrorFileNotFound);
    if (source == givenTarget) return true;
    const String target =
        (flags & MoveTargetIsFolder) ? join(givenTarget, fileNamePart(source)) : givenTarget;
    if ((flags & MoveRefuseReadOnlyTarget) && isReadOnly(target)) return fail(platform::ErrorAccessDenied);

    // Two paths that differ only in letter case name the same file: the target is the source.
    if (source.compareNoCase(target.c_str()) != 0) {
        // The first matching flag wins: MoveReplaceOnly, then MoveNoReplace, then
        // MoveCopyThenDelete, which leaves an existing target to the copy. With none of them the
        // target is deleted, because a plain system move does not overwrite.
        if (flags & MoveReplaceOnly) {
            if (!fileExists(target)) return fail(platform::ErrorFileNotFound);
            deleteFile(target, DeleteNow);
        } else if (flags & MoveNoReplace) {
            if (fileExists(target)) return fail(platform::ErrorFileExists);
        } else if (!(flags & MoveCopyThenDelete)) {
            deleteFile(target, DeleteNow);
        }
    }
    if (flags & MoveCreateTargetFolder) createParentFolder(target);
    if (flags & MoveAtRestart) return scheduleMove(source, target);

    if (flags & MoveCopyThenDelete) {
        // The source is deleted only after the copy succeeded, so a failed copy leaves it in
        // place.
        if (!copyFile(source, CopyByReading, target)) return false;
        deleteFile(source, DeleteNow);
        return true;
    }
    if (platform::systemMoveFile(source.c_str(), target.c_str())) return true;
    // Saved before fileInUse, which may change it. A target in use is reported as a sharing
    // violation, whatever code the move itself left.
    const uint32_t error = platform::lastError();
    platform::setLastError(fileInUse(target) ? platform::ErrorSharingViolation : error);
    return false;
}

bool scheduleRenameAtRestart(const String& target, const String& source) {
    // Clears an older code, so that it is not mistaken for the reason of a failure here.
    platform::setLastError(0);
    if (target.empty() || source.empty()) return false;
    File ini;
    // Read and write, created when missing, shared with nobody while it is rewritten.
    if (ini.open(join(platform::windowsDirectory(), "wininit.ini"), File::OpenOrCreate) !=
        FileErrorCode::Success)
        return false;
    String text;
    if (!ini.readAll(text)) return false;
    const String updated = withRenameLine(text, target, source);
    // Each step runs only if the one before succeeded; the truncation comes last because it cuts
    // at the position where the write ended.
    return ini.seek(0) && ini.write(updated.data(), updated.length()) && ini.truncate();
}

void removePendingOperations(const HashTable<String, bool>& paths, String* log) {
    RegistryKey key(Access::Write);
    if (key.open(LocalMachine, kSessionManagerKey, RegistryKey::ExistingOnly, RegistryKey::AccessReadWrite) ==
        RegistryKey::OpenFailed)
        return;
    // Read as raw bytes: the list's empty items (the targets of deletions) must not end it.
    RegistryValue value;
    if (!key.readValue(kPendingRenamesValue, value) || value.kind != RegistryValue::Kind::Text) return;
    std::vector<String> items = splitPendingRenames(value.text);
    if (items.empty()) return;

    const PendingCleanup cleanup = cleanPendingRenames(std::move(items), paths, log);
    // Withdrawing a move leaves its source file without a destination, so it goes to the recycle
    // bin. A failure here does not stop the list from being updated.
    for (const String& source : cleanup.sourcesToDrop) deleteFile(source, DeleteToRecycleBin);
    // An unchanged list is not written back.
    if (cleanup.removedPairs == 0) return;
    key.writeMultiText(kPendingRenamesValue, cleanup.remaining);
}

// Call this shortly before the program ends: the batch starts at once and gives up on the program
// file after kSelfRemovalTries attempts, about a second apart.
int removeSelf(const String& installFolder, const String& uninstallSubdir) {
    String program;
    if (!platform::programPath(program)) return RemoveSelfNotWritten;
    const String batch = writeSelfRemovalBatch(program, installFolder, uninstallSubdir);
    if (batch.empty()) return RemoveSelfNotWritten;

    platform::ProcessOptions options;
    options.newConsole = true;
    options.showCommand = platform::ShowMinimized;
    options.inheritHandles = false;
    // The batch's own folder as the working folder, so that the interpreter never holds one of
    // the folders it is to remove.
    const String folder = directoryPart(batch);
    // The options hold only a pointer into `folder`, which must therefore live until the process
    // has been started.
    options.workingDirectory = folder.c_str();
    platform::UniqueProcessHandle process;
    const String commandLine = selfRemovalCommandLine(commandInterpreterPath(), batch);
    if (!platform::startProcess(commandLine.c_str(), options, process)) {
        // Without an interpreter to run it, the batch could not delete itself.
        platform::systemDeleteFile(batch.c_str());
        return RemoveSelfNotStarted;
    }
    return RemoveSelfStarted;
}

}  // namespace halvorn
