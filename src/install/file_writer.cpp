// One installed file: its partial file beside it, then one move over the destination.
#include "install/file_writer.h"

#include "install/replacement_rules.h"
#include "operations/pending_operations.h"
#include "platform/file_handle.h"
#include "platform/pending_files.h"
#include "platform/system_errors.h"
#include "system/file.h"
#include "system/file_system.h"

namespace halvorn {
namespace {

// The attribute bits an entry may set: read-only, hidden, system, archive, temporary, offline.
constexpr uint32_t kEntryAttributeMask = 0x1127;
constexpr const char* kPartialSuffix = ".~hs";

// One system write for the whole file.
bool writeAll(File& file, const void* data, int32_t size) {
    if (size == 0) return true;
    uint32_t done = 0;
    return platform::writeFile(file.handle(), data, static_cast<uint32_t>(size), done) &&
           done == static_cast<uint32_t>(size);
}

WriteOutcome failed(WriteStage stage, uint32_t error, const String& partial) {
    deleteFile(partial, DeleteNow);  // read-only is cleared first
    platform::setLastError(error);
    return WriteOutcome{stage, error, false};
}

}  // namespace

String partialFileName(const String& destination) {
    return destination + kPartialSuffix;
}

WriteOutcome writeFileThroughPartial(const String& path, const void* data, int32_t size,
                                     const FileStamp& stamp, int32_t attributes, VerifyWrite verify) {
    const String partial = partialFileName(path);
    {
        File file;
        if (file.open(partial, File::CreateAlways) != FileErrorCode::Success || !writeAll(file, data, size)) {
            const uint32_t error = platform::lastError();
            file.close();  // an open partial file could not be deleted
            return failed(WriteStage::Data, error, partial);
        }
        // The stamp goes on through the handle that wrote the data: one open fewer per file.
        if (stampHasDateAndTime(stamp))
            platform::setCreationAndWriteTime(
                file.handle(), platform::LocalDateTime{stamp.year, stamp.month, stamp.day, stamp.hour,
                                                       stamp.minute, stamp.second});
    }
    if (verify == VerifyWrite::Yes && !fileContentEquals(partial, data, size))
        return failed(WriteStage::Verify, 0, partial);
    if (attributes != -1)
        changeAttributes(partial, static_cast<uint32_t>(attributes) & kEntryAttributeMask,
                         kEntryAttributeMask);

    // Without replacing first: that tells a new file from a replaced one, which a run that meets a
    // damaged installer removes again.
    if (platform::moveFileEx(partial.c_str(), path.c_str(), 0))
        return WriteOutcome{WriteStage::Written, 0, true};
    uint32_t error = platform::lastError();
    if (error == platform::ErrorFileExists || error == platform::ErrorAlreadyExists) {
        if (platform::moveFileEx(partial.c_str(), path.c_str(), platform::MoveReplaceExisting))
            return WriteOutcome{};
        error = platform::lastError();
    } else if (error == platform::ErrorNotImplemented) {
        // A system without the extended move: the plain move, after the old file is deleted.
        const bool existed = fileExists(path);
        if (moveFile(partial, 0, path)) return WriteOutcome{WriteStage::Written, 0, !existed};
        error = platform::lastError();
    }
    return failed(WriteStage::Move, error, partial);
}

}  // namespace halvorn
