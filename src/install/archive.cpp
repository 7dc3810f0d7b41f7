// The archive phases: the archive data from the installer and its volume files, the uninstall and
// shared folders, and the file phase.
#include "install/archive.h"

#include "core/fatal.h"
#include "core/path.h"
#include "format/payload_reader.h"
#include "install/archive_rules.h"
#include "install/component_registration.h"
#include "install/folder_rights.h"
#include "install/install_log.h"
#include "install/replacement.h"
#include "operations/pending_operations.h"
#include "platform/system_paths.h"
#include "startup/payload.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "startup/variables.h"
#include "system/file.h"
#include "system/file_system.h"
#include "system/system_folders.h"
#include "ui/user_messages.h"

namespace halvorn {
namespace {

constexpr uint32_t kOpenVolume = File::OpenExisting | File::NoWrite | File::ShareRead;  // 0x111
constexpr const char* kArchiveUnreadableText = "Error code 2: failed to read archive data";

int32_t littleEndian32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The volume files beside the installer; a missing or wrong one is asked for until it is there
// or the user cancels the installation. While the archive is checked the progress shows how much
// of it was read; in the file phase, which reads the volumes again, the entries' progress stays.
enum class VolumeProgress { Shown, Hidden };
class InstallerVolumes : public VolumeSource {
public:
    InstallerVolumes(Session& session, VolumeProgress progress)
        : session_(session), folder_(programFolder()), progress_(progress) {}

    bool open(const VolumeRequest& request, int64_t& size, int32_t& identifier) override {
        file_.close();
        if (file_.open(join(folder_, request.fileName), kOpenVolume) != FileErrorCode::Success) return false;
        size = file_.size64();
        uint8_t id[4];
        if (size <= 4 || !file_.read(id, 4)) {
            size = 0;
            return true;
        }
        identifier = littleEndian32(id);
        return true;
    }
    bool read(uint8_t* target, size_t n) override {
        return n <= 0x7FFFFFFF && file_.read(target, static_cast<int32_t>(n));
    }
    bool retry(const VolumeRequest& request, VolumeProblem) override {
        file_.close();
        const String path = join(folder_, request.fileName);
        const String question = volumeQuestion(LanguageString(session_, StringId::InsertDisk),
                                               LanguageString(session_, StringId::WrongDisk), request.number,
                                               driveLetter(path), request.attempts);
        if (!askOkCancel(session_, question, LanguageString(session_, StringId::NextDiskCaption)))
            confirmCancel(session_);
        return true;
    }
    void loading(int64_t loaded, int64_t length) override {
        if (progress_ == VolumeProgress::Shown) setProgress(session_, volumeProgress(loaded, length));
    }

private:
    Session& session_;
    const String folder_;
    const VolumeProgress progress_;
    File file_;
};

// What a run created goes again when the file phase meets a damaged installer: the new files, then
// the folders it made, deepest first and each only when empty. Files it replaced cannot come back.
void removeCreated(InstallRun& run) {
    for (auto file = run.createdFiles.rbegin(); file != run.createdFiles.rend(); ++file)
        deleteFile(*file, DeleteNow);
    for (auto folder = run.createdFolders.rbegin(); folder != run.createdFolders.rend(); ++folder)
        removeFolder(*folder);
}

[[noreturn]] void damagedInFilePhase(InstallRun& run, int code) {
    removeCreated(run);
    if (code == kArchiveUnreadable) fatalText(kArchiveUnreadableText);
    ReportCorruptInstaller(run.session, code);
}

// Files of these kinds are listed for the uninstaller one by one.
bool isListedKind(int32_t kind) {
    return kind == storedValue(DestinationKind::InstallDirFile) ||
           kind == storedValue(DestinationKind::StartupProgram) ||
           kind == storedValue(DestinationKind::InstallDirIfNewer);
}

}  // namespace

uint64_t requiredSpace(const Session& session, char driveLetterValue) {
    const char letter = asciiUpper(driveLetterValue);
    const int64_t cluster =
        letter >= 'A' && letter <= 'Z' ? clusterSize(String::formatted("%c:\\", letter)) : int64_t{-1};
    return clusterRoundedSpace(session.payload.header().fileSizes, cluster);
}

void loadArchive(InstallRun& run) {
    Session& session = run.session;
    const ScriptSettings& settings = run.settings();
    setStatus(session, StringId::InstallingStatus);
    setProgress(session, 2);
    // An archive the installer holds whole was checked before the first question; one that goes
    // on in volume files is checked now, once they are all there, before anything is written.
    if (!session.payload.archiveInInstaller(settings)) {
        InstallerVolumes volumes(session, VolumeProgress::Shown);
        const int code = session.payload.checkArchive(settings, &volumes);
        if (code == kArchiveUnreadable) fatalText(kArchiveUnreadableText);
        if (code == kVolumeRefused) ExitInstaller(session, RunOutcome::Cancelled);
        if (code != 0) ReportCorruptInstaller(session, code);
    }

    waitForStep(session, settings.minimumStepTime);
    setStatus(session, StringId::CheckingStatus);
    setProgress(session, 21);
    waitForStep(session, settings.minimumStepTime);
    setStatus(session, StringId::InstallingCaption);
    setProgress(session, 25);
}

void prepareFolders(InstallRun& run) {
    const ScriptSettings& settings = run.settings();
    if (!settings.uninstallSubdir.empty())
        createFolder(join(run.installDir(), settings.uninstallSubdir), run.createdFolders);
    if (!settings.sharedPath.empty()) {
        createFolder(settings.sharedPath, run.createdFolders);
        if (run.has(ProductFlag::OpenSharedDirRights))
            grantFolderRights(settings.sharedPath, settings.productFlags, run.operationLog);
    }
    setProgress(run.session, 26);
}

void extractFiles(InstallRun& run) {
    Session& session = run.session;
    const ScriptSettings& settings = run.settings();
    const String installDir = run.installDir();
    InstallerVolumes volumes(session, VolumeProgress::Hidden);
    // The next chunks are decoded on a second core while this thread writes the files.
    ArchiveEntries entries = session.payload.entries(settings, &volumes, ReadAhead::InMemory);
    entries.setChunkHandler([&session] { setStatus(session, StringId::UnpackingStatus); });

    run.uninstallFiles.clear();
    run.sharedFiles.clear();
    run.comServers.clear();
    run.typeLibraries.clear();
    run.fontText.clear();
    run.installedFiles = HashTable<String, bool>(entries.count());

    const DestinationFolders folders{
        installDir, settings.sharedPath, join(installDir, settings.uninstallSubdir),
        specialFolder(SpecialFolder::Fonts), specialFolder(SpecialFolder::SystemDir)};
    String lastFolder;
    while (!entries.done()) {
        setProgress(session, entryProgress(entries.index(), entries.count()));
        ArchiveEntry entry;
        ByteView data;
        if (const int code = entries.next(entry, data)) damagedInFilePhase(run, code);
        EntryDestination dest;
        if (const int code = entryDestination(
                entry, folders, [&session](String& text) { ExpandVariables(session, text); }, dest))
            damagedInFilePhase(run, code);

        String step = fileNamePart(entry.name);
        step.append(" >>> ").append(dest.path);
        if (run.has(ProductFlag::HideFileNames))
            setStatus(session, StringId::InstallingCaption);
        else
            setStatusText(session, step);

        String shared;
        if (sharedFileEntry(entry, dest.path, shared)) {
            run.sharedFiles.push_back(shared);
            if (entry.kind == static_cast<int32_t>(DestinationKind::SystemComServer))
                run.comServers.push_back(dest.path);
            if (entry.kind == static_cast<int32_t>(DestinationKind::SystemTypeLibrary))
                run.typeLibraries.push_back(dest.path);
        }

        const ReplacementDecision decision = decideReplacement(run, entry, dest.path);
        if (!decision.write) continue;

        const bool permanent = (entry.flags & kEntryPermanent) != 0;
        const bool startup = entry.kind == static_cast<int32_t>(DestinationKind::StartupProgram);
        if (startup || (entry.kind == static_cast<int32_t>(DestinationKind::InstallDirFile) &&
                        entry.asksForShortcut())) {
            ShortcutRecord r;
            r.target = dest.path;
            r.name = entry.text;
            r.icon = entry.icon;
            r.arguments = entry.arguments;
            r.workingDir = entry.workingDir;
            r.desktop = (entry.flags & kEntryDesktopShortcut) ? 1 : 0;
            r.startMenu = (entry.flags & kEntryStartMenuShortcut) ? 1 : 0;
            r.startup = startup ? 1 : 0;
            r.permanent = permanent ? 1 : 0;
            run.records().shortcuts.push_back(std::move(r));
        }

        if (dest.fromInstallDirOrTarget) {
            const String folder = directoryPart(dest.path);
            if (folder.compareNoCase(installDir.c_str()) != 0) {
                // Files of one folder usually follow each other: the folder is made once.
                if (folder != lastFolder && !createFolder(folder, run.createdFolders)) {
                    reportFailure(run, StringId::CannotCreateFolder, folder);
                    run.errorLog.appendFormat("Not installed: %s\r\n\r\n", dest.path.c_str());
                    continue;
                }
                lastFolder = folder;
                if (!permanent &&
                    (isListedKind(entry.kind) || entry.kind == storedValue(DestinationKind::SharedDirFile)))
                    run.uninstallFiles.add(folder, UninstallFolder);
            }
        }
        // Listed also for a tree removal: the uninstaller deletes the tree only when this run made
        // the folder, and otherwise removes what is listed here.
        if (isListedKind(entry.kind) && !permanent) run.uninstallFiles.add(dest.path, UninstallFile);

        bool scheduled = false;
        if (!writeInstalledFile(run, dest.path, data.data, static_cast<int32_t>(data.size), entry.stamp,
                                run.errorLog, entry.attributes, decision.existed, scheduled))
            continue;

        // A file waiting for the restart is neither registered nor bound now.
        if (!scheduled && entry.kind == static_cast<int32_t>(DestinationKind::Font))
            registerFont(run, entry.text, entry.name,
                         permanent ? FontLifetime::Permanent : FontLifetime::Removable);
        if (run.has(ProductFlag::DetailedLog)) run.operationLog.append(step).append("\r\n");
        if (!scheduled && run.has(ProductFlag::BindExecutables) && hasExtension(dest.path, "exe"))
            bindExecutable(run, dest.path);
        String lowered = dest.path;
        run.installedFiles.set(lowered.toLower(), true);
    }
    if (const int code = entries.finish()) damagedInFilePhase(run, code);
    announceFontChange(run);
    setProgress(session, 91);
    removePendingOperations(run.installedFiles, &run.operationLog);
    setProgress(session, 92);
}

}  // namespace halvorn
