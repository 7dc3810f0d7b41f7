// The batch runner over the command interpreter.
#include "operations/batch_runner.h"

#include "core/path.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/security.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "startup/session.h"
#include "startup/variables.h"
#include "system/file_system.h"
#include "system/processes.h"
#include "system/system_folders.h"

namespace halvorn {
namespace {

bool sameFileIdentity(const platform::FileHandleInfo& a, const platform::FileHandleInfo& b) {
    return a.volumeSerial == b.volumeSerial && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

// Writes the batch file new and hands back a handle that pins it for reading: the file cannot be
// written, renamed or deleted by anyone while the handle is open. Null when the path is taken by
// something that is not a plain file we can delete, or when the file was exchanged between
// writing and pinning.
platform::UniqueFileHandle writePinnedBatchFile(const String& path, const String& content) {
    if (platform::removePlainFile(path.c_str()) != 0) return {};
    uint32_t error = 0;
    platform::UniqueFileHandle writer = platform::createNewFile(
        path.c_str(), platform::AccessReadBit | platform::AccessWriteBit, platform::ShareNothing, error);
    if (!writer) return {};
    uint32_t written = 0;
    platform::FileHandleInfo created;
    const bool ok =
        platform::writeFile(writer.get(), content.data(), static_cast<uint32_t>(content.length()), written) &&
        written == static_cast<uint32_t>(content.length()) && platform::fileHandleInfo(writer.get(), created);
    writer.reset();  // the pin below shares no writing
    if (!ok) {
        platform::systemDeleteFile(path.c_str());
        return {};
    }
    platform::UniqueFileHandle pinned = platform::openPinnedForReading(path.c_str());
    platform::FileHandleInfo opened;
    if (pinned && platform::fileHandleInfo(pinned.get(), opened) && sameFileIdentity(created, opened))
        return pinned;
    // What is at the path now is not the file just written: leave it alone.
    return {};
}

// Creates the capture file new and empty; the handle shares reading and writing (the interpreter
// writes through its own handle) but not deletion, so the name keeps naming this file.
platform::UniqueFileHandle createCaptureFile(const String& path) {
    if (platform::removePlainFile(path.c_str()) != 0) return {};
    uint32_t error = 0;
    return platform::createNewFile(path.c_str(), platform::AccessReadBit,
                                   platform::ShareReadBit | platform::ShareWriteBit, error);
}

String readToEnd(platform::FileHandle handle) {
    String text;
    if (!platform::setFilePosition(handle, 0, platform::SeekOrigin::Begin, nullptr)) return text;
    char buffer[16384];
    uint32_t done = 0;
    while (platform::readFile(handle, buffer, sizeof buffer, done) && done > 0)
        text.append(buffer, static_cast<int32_t>(done));
    return text;
}

}  // namespace

String commandInterpreterPath() {
    String path("%comspec%");
    // An unset variable is left as it was by the expansion.
    if (!platform::expandEnvironment(path) || path.isBlank() || path.compareNoCase("%comspec%") == 0)
        return String("cmd.exe");
    return path;
}

BatchValues batchValues(const Session& session, const String& folder) {
    BatchValues v;
    v.folder = folder;
    v.uninstallDir = variableValue(session, "%UninstallDir%");
    v.sharedDir = variableValue(session, "%SharedDir%");
    platform::programPath(v.installerPath);
    v.systemDir = specialFolder(SpecialFolder::SystemDir);
    v.deviceDir = specialFolder(SpecialFolder::DevicePath);
    v.mediaDir = specialFolder(SpecialFolder::Media);
    v.favoritesDir = specialFolder(SpecialFolder::Favorites);
    v.favoritesAllDir = specialFolder(SpecialFolder::CommonFavorites);
    v.fontDir = specialFolder(SpecialFolder::Fonts);
    v.desktopDir = specialFolder(SpecialFolder::Desktop);
    v.desktopAllDir = specialFolder(SpecialFolder::CommonDesktop);
    v.documentDir = specialFolder(SpecialFolder::Documents);
    v.documentAllDir = specialFolder(SpecialFolder::CommonDocuments);
    v.programsDir = specialFolder(SpecialFolder::ProgramFiles);
    v.startMenuDir = specialFolder(SpecialFolder::StartMenu);
    v.startMenuAllDir = specialFolder(SpecialFolder::CommonStartMenu);
    v.smProgramsDir = specialFolder(SpecialFolder::Programs);
    v.smProgramsAllDir = specialFolder(SpecialFolder::CommonPrograms);
    v.startupDir = specialFolder(SpecialFolder::Startup);
    v.startupAllDir = specialFolder(SpecialFolder::CommonStartup);
    v.bootDrive = String::formatted("%c:", bootDriveLetter());
    v.commonDir = specialFolder(SpecialFolder::CommonFiles);
    v.inetpub = specialFolder(SpecialFolder::WebRoot);
    v.appDataDir = specialFolder(SpecialFolder::AppData);
    v.appDataAllDir = specialFolder(SpecialFolder::CommonAppData);
    v.version = variableValue(session, "%Version%");
    return v;
}

bool runBatch(const Session& session, const String& folder, bool hidden, const String& text,
              const char* label, String& operationLog) {
    if (isBlankBatchText(text)) return true;
    // A visible batch writes to its own window; nothing is captured.
    if (!hidden) label = nullptr;

    const bool dropPauseLines = hidden || session.automatic();
    const String content = batchFileContent(batchValues(session, folder), text, dropPauseLines);
    const String batchPath = join(folder, kBatchFileName);
    // Both files are closed on every way out; where one is deleted, it is closed first.
    platform::UniqueFileHandle batch = writePinnedBatchFile(batchPath, content);
    if (!batch) return false;

    String command = shortPath(batchPath);
    const String capturePath = join(folder, kBatchCaptureFileName);
    platform::UniqueFileHandle capture;
    if (label) {
        capture = createCaptureFile(capturePath);
        if (!capture) {
            batch.reset();
            platform::systemDeleteFile(batchPath.c_str());
            return false;
        }
        command.append(" > ").append(shortPath(capturePath));
    }

    const String commandLine = batchCommandLine(commandInterpreterPath(), command);
    const uint32_t flags = RunWait | RunPumpMessages | (hidden ? uint32_t{RunHidden} : 0u);
    const bool started = runProcess(commandLine, flags, folder) != kRunStartFailed;

    if (started && capture) {
        String output = readToEnd(capture.get());
        capture.reset();
        appendBatchOutput(operationLog, String(label), output);
        platform::systemDeleteFile(capturePath.c_str());
    }
    batch.reset();
    platform::systemDeleteFile(batchPath.c_str());
    return started;
}

}  // namespace halvorn
