// File: opening with retries and error mapping, reading and writing with stored failure texts.
#include "system/file.h"

#include <cstring>
#include <utility>

#include "core/fatal.h"
#include "core/path.h"
#include "platform/process.h"
#include "platform/system_paths.h"

namespace halvorn {
namespace {

// Large writes go to the system in pieces of this size.
constexpr int32_t kWritePiece = 1048576;
constexpr uint32_t kRetryOnceWaitMs = 150;
constexpr uint32_t kSharingRetryWaitMs = 100;
constexpr int kSharingRetries = 5;

// A new empty file with a unique name in `directory` (the temporary directory when empty); when the
// directory refuses, the temporary directory gets a second chance.
String newTemporaryName(const String& directory) {
    String path;
    String temp = platform::tempDirectory();
    if (platform::createTempFile((directory.empty() ? temp : directory).c_str(), path)) return path;
    if (platform::createTempFile(temp.c_str(), path)) return path;
    return String();
}

FileErrorCode mapOpenError(uint32_t error, bool writeRequested, const String& path) {
    switch (error) {
        case platform::ErrorFileNotFound:
            return FileErrorCode::NotFound;
        case platform::ErrorPathNotFound:
            return FileErrorCode::DirectoryNotFound;
        case platform::ErrorTooManyOpenFiles:
            return FileErrorCode::TooManyOpen;
        case platform::ErrorAccessDenied: {
            if (writeRequested) {
                uint32_t attributes = platform::fileAttributes(path.c_str());
                if (attributes != platform::kInvalidAttributes && (attributes & platform::AttributeReadOnly))
                    return FileErrorCode::ReadOnly;
            }
            return FileErrorCode::AccessDenied;
        }
        case platform::ErrorSharingViolation:
            return FileErrorCode::Locked;
        case platform::ErrorFileExists:
            return FileErrorCode::AlreadyExists;
        case platform::ErrorInvalidParameter:
            return FileErrorCode::InvalidParameter;
        case platform::ErrorInvalidName:
            return FileErrorCode::InvalidName;
        default:
            return FileErrorCode::UnknownError;
    }
}

platform::Disposition dispositionOf(uint32_t creation) {
    switch (creation) {
        case File::OpenExisting:
            return platform::Disposition::OpenExisting;
        case File::CreateNew:
            return platform::Disposition::CreateNew;
        case File::CreateAlways:
            return platform::Disposition::CreateAlways;
        default:
            return platform::Disposition::OpenAlways;
    }
}

}  // namespace

File::~File() {
    close();
}

void File::close() {
    handle_.reset();
    savedPositions_.clear();
    canRead_ = false;
    canWrite_ = false;
}

FileErrorCode File::fail(FileErrorCode code, uint32_t flags, uint32_t systemError) {
    handle_.reset();
    canRead_ = false;
    canWrite_ = false;
    if (systemError != 0) platform::setLastError(systemError);
    if (flags & Required) {
        lastError_ = fileErrorText(code);
        fatal("Failed to open required file:\r\n%s\r\n\r\n%s", name_.c_str(), lastError_.c_str());
    }
    return code;
}

FileErrorCode File::open(const char* name, uint32_t flags, uint32_t attributes) {
    close();
    const uint32_t nameMode = flags & NameModeMask;
    const bool noName = name == nullptr || *name == '\0';
    name_ = noName ? "" : name;
    if (noName && nameMode != TempInTempDir) return fail(FileErrorCode::InvalidName, flags, 0);

    const bool readAccess = !(flags & NoRead);
    const bool writeAccess = !(flags & NoWrite);
    uint32_t share = flags & (ShareRead | ShareWrite);
    // Asking for no access of a kind while sharing the other would lock out nobody useful.
    if (!readAccess && (share & ShareWrite)) share |= ShareRead;
    if (!writeAccess && (share & ShareRead)) share |= ShareWrite;
    const uint32_t shareBits = ((share & ShareRead) ? platform::ShareReadBit : 0u) |
                               ((share & ShareWrite) ? platform::ShareWriteBit : 0u);
    const uint32_t accessBits =
        (readAccess ? platform::AccessReadBit : 0u) | (writeAccess ? platform::AccessWriteBit : 0u);

    uint32_t creation = flags & CreationMask;
    switch (nameMode) {
        case TempInTempDir:
            name_ = newTemporaryName(String());
            creation = CreateAlways;
            break;
        case TempInDir:
            name_ = newTemporaryName(String(name));
            creation = CreateAlways;
            break;
        case TempBesideFile:
            name_ = newTemporaryName(directoryPart(String(name)));
            creation = CreateAlways;
            break;
        case InTempDir:
            name_ = join(platform::tempDirectory(), String(name));
            break;
        default:
            break;
    }

    const platform::Disposition disposition = dispositionOf(creation);
    int attempts = 0;
    platform::OpenedFile opened;
    for (;;) {
        opened = platform::createFile(name_.c_str(), accessBits, shareBits, disposition, attributes);
        if (opened.handle) break;
        if ((flags & RetryOnce) && attempts++ == 0) {
            platform::sleepMs(kRetryOnceWaitMs);
            continue;
        }
        // Another process holding the file often lets go within a moment.
        if (opened.error == platform::ErrorSharingViolation && !(flags & NoSharingRetry) &&
            attempts++ < kSharingRetries) {
            platform::sleepMs(kSharingRetryWaitMs);
            continue;
        }
        break;
    }

    if (!opened.handle) {
        FileErrorCode code = mapOpenError(opened.error, writeAccess, name_);
        return fail(code, flags, opened.error);
    }
    handle_ = std::move(opened.handle);
    canRead_ = readAccess;
    canWrite_ = writeAccess;
    if (flags & Append) seekToEnd();
    if (flags & CloseAfterOpen) close();
    return FileErrorCode::Success;
}

FileErrorCode File::openRequired(const char* name, uint32_t flags, uint32_t attributes) {
    FileErrorCode code = open(name, flags | Required, attributes);
    lastError_ = fileErrorText(code);
    return code;
}

bool File::readChecked(void* buffer, int32_t count, const char* nullBufferText, uint32_t& done) {
    done = 0;
    if (count <= 0) return failed(String::formatted("Illegal block size %d", count));
    if (!buffer) return failed(nullBufferText);
    if (!canRead_) return failed("Read access denied");
    if (!handle_) return failed("File not open");
    if (!platform::readFile(handle_.get(), buffer, static_cast<uint32_t>(count), done))
        return failed(platform::lastSystemErrorText());
    return true;
}

bool File::read(void* buffer, int32_t count) {
    if (count == 0) return true;
    uint32_t done = 0;
    if (!readChecked(buffer, count, "read(NULL)", done)) return false;
    if (done < static_cast<uint32_t>(count)) return failed("Read past end of file");
    return true;
}

int32_t File::readSome(void* buffer, int32_t count) {
    uint32_t done = 0;
    return readChecked(buffer, count, "NULL block pointer", done) ? static_cast<int32_t>(done) : 0;
}

bool File::write(const void* buffer, int32_t count) {
    if (count == 0) return true;
    if (count < 0) return failed("Illegal block size");
    if (!canWrite_) return failed("Write access denied");
    if (!handle_) return failed("File not open");
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        const int32_t piece = count < kWritePiece ? count : kWritePiece;
        uint32_t done = 0;
        if (!platform::writeFile(handle_.get(), bytes, static_cast<uint32_t>(piece), done))
            return failed(platform::lastSystemErrorText());
        if (done < static_cast<uint32_t>(piece)) return failed("Not all data could be written");
        bytes += piece;
        count -= piece;
    }
    return true;
}

bool File::peek(uint8_t& out) {
    if (!read(&out, 1)) return false;
    return skip(-1);
}

uint8_t File::peekByte() {
    uint8_t byte = 0;
    return peek(byte) ? byte : 0;
}

bool File::skip(int32_t distance) {
    if (!handle_) return false;
    return platform::setFilePosition(handle_.get(), distance, platform::SeekOrigin::Current, nullptr);
}

int32_t File::tell() {
    if (!handle_) return -1;
    int64_t position = 0;
    if (!platform::setFilePosition(handle_.get(), 0, platform::SeekOrigin::Current, &position)) return -1;
    return static_cast<int32_t>(position);
}

bool File::seek(int32_t position) {
    if (!handle_) return false;
    return platform::setFilePosition(handle_.get(), position, platform::SeekOrigin::Begin, nullptr);
}

bool File::hasMore() {
    const int32_t position = tell();
    return position >= 0 && position < size();
}

bool File::seekToEnd() {
    if (!handle_) return false;
    return platform::setFilePosition(handle_.get(), 0, platform::SeekOrigin::End, nullptr);
}

void File::pushPosition() {
    savedPositions_.push_back(tell());
}

void File::popPosition() {
    if (savedPositions_.empty()) return;
    seek(savedPositions_.back());
    savedPositions_.pop_back();
}

int32_t File::size() {
    if (!handle_) return -1;
    pushPosition();
    seekToEnd();
    const int32_t end = tell();
    popPosition();
    return end;
}

int64_t File::size64() {
    platform::FileHandleInfo info;
    if (!handleInformation(info)) return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(info.sizeHigh) << 32) | info.sizeLow);
}

bool File::atEnd() {
    if (!handle_) return true;
    return tell() == size();
}

bool File::readAt(void* buffer, int32_t count, int32_t offset) {
    if (count == 0) return true;
    if (count < 0) return false;
    pushPosition();
    const bool ok = seek(offset) && read(buffer, count);
    popPosition();
    return ok;
}

bool File::readAll(String& out) {
    if (!handle_) {
        platform::setLastError(platform::ErrorInvalidHandle);
        return false;
    }
    const int32_t length = size();
    if (length < 1) {
        out.clear();
        return true;
    }
    if (!out.tryResize(length)) {
        platform::setLastError(platform::ErrorNotEnoughMemory);
        return false;
    }
    return readAt(out.mutableData(), length, 0);
}

bool File::readRange(String& out, int32_t offset, int32_t count) {
    if (offset < 0 || count < 0) return false;
    if (static_cast<int64_t>(offset) + count > size()) return false;
    out.resize(count);
    if (readAt(out.mutableData(), count, offset)) return true;
    out.clear();
    return false;
}

bool File::readTail(void* buffer, int32_t count) {
    if (!handle_) {
        platform::setLastError(platform::ErrorInvalidHandle);
        return false;
    }
    if (count <= 0) {
        platform::setLastError(platform::ErrorInvalidParameter);
        return false;
    }
    const int32_t length = size();
    if (length < count) return false;
    return readAt(buffer, count, length - count);
}

bool File::endsWithLineBreak() {
    char last = 0;
    if (!readTail(&last, 1)) return true;
    return last == '\r' || last == '\n';
}

bool File::appendBytes(const void* data, int32_t count) {
    if (!handle_) return false;
    if (tell() == size()) return write(data, count);
    pushPosition();
    seekToEnd();
    const bool ok = write(data, count);
    popPosition();
    return ok;
}

bool File::appendText(const char* text) {
    return appendBytes(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

bool File::appendText(const String& text) {
    return appendBytes(text.data(), text.length());
}

bool File::ensureLineBreakAtEnd() {
    if (endsWithLineBreak()) return true;
    return appendText("\r\n");
}

bool File::truncate() {
    if (!handle_) return false;
    return platform::setEndOfFile(handle_.get());
}

bool File::flush() {
    if (!handle_) return false;
    return platform::flushFile(handle_.get());
}

bool File::setModifiedTime(const platform::LocalDateTime& local) {
    if (!handle_) return false;
    // Data still in the system's buffers would otherwise move the time again when written.
    platform::flushFile(handle_.get());
    return platform::setLastWriteTime(handle_.get(), local);
}

bool File::setModifiedTime(const DateTime& local) {
    platform::LocalDateTime stamp;
    stamp.year = local.year;
    stamp.month = local.month;
    stamp.day = local.day;
    stamp.hour = local.hour < 0 ? 0 : local.hour;
    stamp.minute = local.minute < 0 ? 0 : local.minute;
    stamp.second = local.second < 0 ? 0 : local.second;
    return setModifiedTime(stamp);
}

bool File::handleInformation(platform::FileHandleInfo& out) {
    if (!handle_) return false;
    return platform::fileHandleInfo(handle_.get(), out);
}

bool fileExists(const char* name) {
    // No access asked for, so a holder that shares nothing does not make the file look absent.
    constexpr uint32_t kProbe = File::OpenExisting | File::NoRead | File::NoWrite | File::ShareRead |
                                File::ShareWrite | File::CloseAfterOpen;
    static_assert(kProbe == 0xB19);
    File file;
    const FileErrorCode code = file.open(name, kProbe, File::kNormalAttributes);
    return code == FileErrorCode::Success || code == FileErrorCode::Locked ||
           code == FileErrorCode::AccessDenied;
}

bool fileInUse(const char* name) {
    constexpr uint32_t kProbe =
        File::OpenExisting | File::ShareRead | File::ShareWrite | File::CloseAfterOpen;
    static_assert(kProbe == 0xB01);
    File file;
    return file.open(name, kProbe, File::kNormalAttributes) == FileErrorCode::Locked;
}

}  // namespace halvorn
