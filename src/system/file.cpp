// File: opening with retries and error mapping, temporary names, closing, and the probes whether
// a file exists or is in use.
#include "system/file.h"

#include <utility>

#include "core/fatal.h"
#include "core/path.h"
#include "platform/process.h"
#include "platform/system_paths.h"

namespace halvorn {
namespace {

// Opens files for the File class and answers whether a file exists or is held elsewhere. open()
// closes the previous file, translates the flag bits into the system's access, sharing and
// creation values, settles the name, and then tries the system call until it succeeds or the
// retries run out. Failures go through fail(), which returns a code or, for a required file, ends
// the program. Both probes are ordinary open() calls that close at once and judge only the
// returned code.
constexpr uint32_t kRetryOnceWaitMs = 150;
constexpr uint32_t kSharingRetryWaitMs = 100;
constexpr int kSharingRetries = 5;

// A new empty file with a unique name in `directory` (the temporary directory when empty); when the
// directory refuses, the temporary directory gets a second chance.
String newTemporaryName(const String& directory) {
    String path;
    String temp = platform::tempDirectory();
    // With an empty `directory` both tries go to the temporary directory; if both fail, the
    // returned name is empty.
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
            // The system reports a read-only file as plain access denied, so the attribute is
            // looked up to tell the two apart. It can only be the cause when writing was
            // requested.
            if (writeRequested) {
                uint32_t attributes = platform::fileAttributes(path.c_str());
                // The invalid value has all bits set and would pass the read-only test, so it is
                // excluded first.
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
        // The creation mask leaves four values, so only OpenOrCreate (0) arrives here.
        default:
            return platform::Disposition::OpenAlways;
    }
}

}  // namespace

File::~File() {
    close();
}

// Saved positions belong to the file being closed and must not carry over to the next one. The
// name and the last failure text are kept, so callers can still read them after closing.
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
    // Restores the error of the failed open, which the attribute lookup may have overwritten. Zero
    // means the failure was found without a system call, and the thread's error is left alone.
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
    // Only TempInTempDir can do without a name; in every other mode null and "" are rejected
    // before any system call.
    if (noName && nameMode != TempInTempDir) return fail(FileErrorCode::InvalidName, flags, 0);

    const bool readAccess = !(flags & NoRead);
    const bool writeAccess = !(flags & NoWrite);
    uint32_t share = flags & (ShareRead | ShareWrite);
    // Asking for no access of a kind while sharing the other would lock out nobody useful.
    if (!readAccess && (share & ShareWrite)) share |= ShareRead;
    // The system refuses an open whose sharing excludes access another handle already has. A
    // reader passing NoWrite and ShareRead therefore also shares writing, and can open a file that
    // a writer holds with reading shared.
    if (!writeAccess && (share & ShareRead)) share |= ShareWrite;
    const uint32_t shareBits = ((share & ShareRead) ? platform::ShareReadBit : 0u) |
                               ((share & ShareWrite) ? platform::ShareWriteBit : 0u);
    const uint32_t accessBits =
        (readAccess ? platform::AccessReadBit : 0u) | (writeAccess ? platform::AccessWriteBit : 0u);

    uint32_t creation = flags & CreationMask;
    switch (nameMode) {
        case TempInTempDir:
            name_ = newTemporaryName(String());
            // The temporary file already exists once its name has been made, so the caller's
            // creation value is overridden in the three temporary modes; CreateNew would fail on
            // it. InTempDir below keeps the caller's value.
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
        // Both kinds of retry count in `attempts`, and with RetryOnce this test raises it on each
        // pass. For a file that stays locked, the default is five waits of 100 ms, six tries in
        // all; with RetryOnce it is one wait of 150 ms and two of 100 ms, four tries.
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
    // Append only sets the starting position; a later seek can move away from the end.
    if (flags & Append) seekToEnd();
    // Success then means that the file could be opened: isOpen() is false afterwards, but name()
    // still gives the path, including a generated one.
    if (flags & CloseAfterOpen) close();
    return FileErrorCode::Success;
}

FileErrorCode File::openRequired(const char* name, uint32_t flags, uint32_t attributes) {
    FileErrorCode code = open(name, flags | Required, attributes);
    lastError_ = fileErrorText(code);
    return code;
}

bool fileExists(const char* name) {
    // No access asked for, so a holder that shares nothing does not make the file look absent.
    constexpr uint32_t kProbe = File::OpenExisting | File::NoRead | File::NoWrite | File::ShareRead |
                                File::ShareWrite | File::CloseAfterOpen;
    static_assert(kProbe == 0xB19);
    File file;
    const FileErrorCode code = file.open(name, kProbe, File::kNormalAttributes);
    // A locked or denied file must be there to be refused, so both codes count as existing. A null
    // or empty name comes back as InvalidName and gives false.
    return code == FileErrorCode::Success || code == FileErrorCode::Locked ||
           code == FileErrorCode::AccessDenied;
}

bool fileInUse(const char* name) {
    constexpr uint32_t kProbe =
        File::OpenExisting | File::ShareRead | File::ShareWrite | File::CloseAfterOpen;
    static_assert(kProbe == 0xB01);
    File file;
    // Reading and writing are requested and both are shared, so Locked means another handle
    // refuses one of them. The sharing retries apply, so a file released within about half a
    // second does not count as in use; a read-only or missing file gives false.
    return file.open(name, kProbe, File::kNormalAttributes) == FileErrorCode::Locked;
}

}  // namespace halvorn
