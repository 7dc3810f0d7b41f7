// The archive phases: the archive data from the installer and its volume files, the uninstall and
// shared folders, and the file phase.
#include "install/archive.h"

#include <algorithm>

#include "codec/block_decoder.h"
#include "core/checksum.h"
#include "core/fatal.h"
#include "core/path.h"
#include "install/archive_rules.h"
#include "install/folder_rights.h"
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

constexpr int kCodeVolumeUnreadable = 50;
constexpr uint32_t kOpenVolume = File::OpenExisting | File::NoWrite | File::ShareRead;  // 0x111

int32_t littleEndian32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Opens the volume file at `path` carrying `expectedId`, asking the user until it is there.
// Returns its size.
int32_t openVolume(Session& session, File& file, const String& path, int volume, int32_t expectedId) {
    for (int attempts = 0;;) {
        if (attempts > 0) {
            const String question = volumeQuestion(LanguageString(session, 26), LanguageString(session, 30),
                                                   volume, driveLetter(path), attempts);
            if (!askOkCancel(session, question, LanguageString(session, 27))) confirmCancel(session);
        }
        if (file.open(path, kOpenVolume) != FileErrorCode::Success) {
            ++attempts;
            continue;
        }
        const int32_t size = file.size();
        uint8_t id[4];
        if (size <= 4 || !file.read(id, 4) || littleEndian32(id) != expectedId) {
            file.close();
            attempts = 2;
            continue;
        }
        return size;
    }
}

// Appends the volume files 2, 3, ... to `a.buffer` after the `loaded` bytes already there.
void loadVolumes(Session& session, ArchiveData& a, int64_t loaded) {
    const ScriptSettings& settings = session.settings();
    const String folder = programFolder();
    int volume = 1;
    int32_t expectedId = settings.firstVolumeId;
    while (loaded < a.length) {
        setProgress(session, volumeProgress(loaded, a.length));
        ++volume;
        const String path =
            join(folder, String::formatted("%s%d.VOV", settings.volumeBaseName.c_str(), volume));
        File file;
        const int32_t size = openVolume(session, file, path, volume, expectedId);
        ++expectedId;
        // What a volume holds beyond the missing bytes is ignored.
        const auto count = static_cast<int32_t>(std::min<int64_t>(size - 4, a.length - loaded));
        if (!file.read(a.buffer.data() + loaded, count))
            ReportCorruptInstaller(session, kCodeVolumeUnreadable);
        loaded += count;
    }
}

// Decodes the chunk at the read position onto the queue.
void queueNextChunk(InstallRun& run, ChunkQueue& queue) {
    Session& session = run.session;
    ArchiveData& a = run.archive;
    setStatus(session, 29);
    ByteReader reader(a.data + a.position,
                      static_cast<size_t>(std::min<int64_t>(a.remaining, kChunkHeaderSize)));
    ArchiveChunkHeader chunk;
    fields(reader, chunk, a.remaining - kChunkHeaderSize);
    if (!reader.ok()) ReportCorruptInstaller(session, reader.failure());
    a.position += kChunkHeaderSize;
    a.remaining -= kChunkHeaderSize;
    const uint8_t* stored = a.data + a.position;
    if (run.has(ProductFlag::VerifyChecksums) && BlockChecksum(stored, chunk.storedSize) != chunk.checksum)
        ReportCorruptInstaller(session, kCodeChunkChecksum);
    if (run.has(ProductFlag::CompressedArchive)) {
        std::vector<uint8_t> decoded;
        if (!DecompressBlock(stored, static_cast<size_t>(chunk.storedSize), decoded))
            ReportCorruptInstaller(session, kCodeChunkDoesNotDecompress);
        queue.push(std::move(decoded));
    } else {
        // Plain chunks are read where they lie.
        queue.pushView(stored, static_cast<size_t>(chunk.storedSize));
    }
    a.position += chunk.storedSize;
    a.remaining -= chunk.storedSize;
}

bool isListedKind(int32_t kind) {
    return kind == 0 || kind == 5 || kind == 9;
}

}  // namespace

uint64_t requiredSpace(const Session& session, char driveLetterValue) {
    const char letter = asciiUpper(driveLetterValue);
    const int64_t cluster =
        letter >= 'A' && letter <= 'Z' ? clusterSize(String::formatted("%c:\\", letter)) : int64_t{-1};
    return clusterRoundedSpace(session.payload.header.fileSizes, cluster);
}

void loadArchive(InstallRun& run) {
    Session& session = run.session;
    const Payload& p = session.payload;
    const ScriptSettings& settings = run.settings();
    ArchiveData& a = run.archive;
    a = ArchiveData();
    a.length = p.header.archiveLength;
    setStatus(session, 8);
    setProgress(session, 2);

    int64_t available = 0;
    if (!settings.archiveFromFile) {
        // Bounded by the mapped image as well, so a damaged header never reads foreign memory.
        const int64_t end = std::min<int64_t>(p.header.sectionDataEnd, static_cast<int64_t>(p.mappedSize));
        available = std::clamp<int64_t>(end - p.archiveOffset, 0, a.length);
        a.data = p.mapped ? p.mapped + p.archiveOffset : nullptr;
        if (available < a.length) {
            a.buffer.reserve(static_cast<size_t>(a.length));
            a.buffer.assign(a.data, a.data + available);
            a.buffer.resize(static_cast<size_t>(a.length));
        }
    } else {
        const int64_t start = static_cast<int64_t>(p.section.rawOffset) + p.archiveOffset;
        available = std::clamp<int64_t>(session.ownFile.size64() - start, 0, a.length);
        a.buffer.resize(static_cast<size_t>(a.length));
        if (available > 0 &&
            (start > 0x7FFFFFFF || !session.ownFile.readAt(a.buffer.data(), static_cast<int32_t>(available),
                                                           static_cast<int32_t>(start))))
            fatalText("Error code 2: failed to read archive data");
    }
    if (available < a.length) loadVolumes(session, a, available);
    if (!a.buffer.empty() || a.length == 0) a.data = a.buffer.data();

    waitForStep(session, settings.minimumStepTime);
    setStatus(session, 62);
    setProgress(session, 21);
    if (BlockChecksum(a.data, static_cast<int32_t>(a.length)) != p.header.archiveChecksum)
        ReportCorruptInstaller(session, kCodeArchiveChecksum);
    waitForStep(session, settings.minimumStepTime);
    setStatus(session, 54);
    setProgress(session, 25);
    a.position = 0;
    a.remaining = a.length;
}

void prepareFolders(InstallRun& run) {
    const ScriptSettings& settings = run.settings();
    if (!settings.uninstallSubdir.empty()) createFolder(join(run.installDir(), settings.uninstallSubdir));
    if (!settings.sharedPath.empty()) {
        createFolder(settings.sharedPath);
        if (run.has(ProductFlag::OpenSharedDirRights))
            grantFolderRights(settings.sharedPath, settings.productFlags, run.operationLog);
    }
    setProgress(run.session, 26);
}

void extractFiles(InstallRun& run) {
    Session& session = run.session;
    const PayloadHeader& header = session.payload.header;
    const ScriptSettings& settings = run.settings();
    ArchiveData& a = run.archive;
    const String installDir = run.installDir();

    run.uninstallFiles.clear();
    run.sharedFiles.clear();
    run.comServers.clear();
    run.typeLibraries.clear();
    run.fontText.clear();
    run.installedFiles = HashTable<String, bool>(header.fileCount);

    const DestinationFolders folders{
        installDir, settings.sharedPath, join(installDir, settings.uninstallSubdir),
        specialFolder(SpecialFolder::Fonts), specialFolder(SpecialFolder::SystemDir)};
    ChunkQueue queue;
    String lastFolder;
    for (int32_t i = 0; i < header.fileCount; ++i) {
        setProgress(session, entryProgress(i, header.fileCount));
        ByteView frame;
        while (!queue.take(frame)) queueNextChunk(run, queue);

        ArchiveEntry entry;
        ByteView data;
        if (const int code =
                readArchiveEntryInPlace(frame, header.fileSizes[static_cast<size_t>(i)], entry, data))
            ReportCorruptInstaller(session, code);
        EntryDestination dest;
        if (const int code = entryDestination(
                entry, folders, [&session](String& text) { ExpandVariables(session, text); }, dest))
            ReportCorruptInstaller(session, code);

        String step = fileNamePart(entry.name);
        step.append(" >>> ").append(dest.path);
        if (run.has(ProductFlag::HideFileNames))
            setStatus(session, 54);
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
                if (folder != lastFolder && !createFolder(folder)) {
                    run.errorLog.appendFormat("%s %s\r\n%s\r\n\r\nNot installed: %s\r\n\r\n",
                                              LanguageString(session, 25).c_str(), folder.c_str(),
                                              platform::lastSystemErrorText().c_str(), dest.path.c_str());
                    continue;
                }
                lastFolder = folder;
                if (!permanent && (isListedKind(entry.kind) || entry.kind == 1))
                    run.uninstallFiles.add(folder, 1);
            }
        }
        if (isListedKind(entry.kind) && !run.has(ProductFlag::RemoveInstallDirTree) && !permanent)
            run.uninstallFiles.add(dest.path, 0);

        bool scheduled = false;
        if (!writeInstalledFile(run, dest.path, data.data, static_cast<int32_t>(data.size), entry.stamp,
                                run.errorLog, entry.attributes, decision.existed, scheduled))
            continue;

        // Fonts are installed like any file here; their registration (and binding of
        // executables) belongs to component registration. The font text is what the uninstaller
        // needs to remove the font again.
        if (entry.kind == static_cast<int32_t>(DestinationKind::Font) && !permanent)
            run.fontText.appendFormat("\"%s\" \"%s\" ", entry.text.c_str(), entry.name.c_str());
        if (run.has(ProductFlag::DetailedLog)) run.operationLog.append(step).append("\r\n");
        String lowered = dest.path;
        run.installedFiles.set(lowered.toLower(), true);
    }
    if (a.remaining != 0) ReportCorruptInstaller(session, kCodeArchiveLeftOver);
    if (!queue.empty()) ReportCorruptInstaller(session, kCodeEntryBytesLeftOver);
    setProgress(session, 91);
    removePendingOperations(run.installedFiles, &run.operationLog);
    setProgress(session, 92);
    a = ArchiveData();
}

}  // namespace halvorn
