// File: one system file handle with the name it was opened under, 32-bit positions, and failures
// reported by result (open) or as a stored text (read and write).
#pragma once

#include <cstdint>
#include <vector>

#include "core/date_time.h"
#include "core/stream.h"
#include "core/string.h"
#include "platform/file_handle.h"
#include "system/file_error.h"

namespace halvorn {

class File : public ReadStream, public WriteStream {
public:
    // Open flags. Callers combine them numerically, so the values are fixed.
    enum OpenFlags : uint32_t {
        // Creation value (the low two bits).
        OpenOrCreate = 0x0,  // the default, with reading, writing and sharing nothing
        OpenExisting = 0x1,
        CreateNew = 0x2,
        CreateAlways = 0x3,
        CreationMask = 0x3,
        NoRead = 0x8,
        NoWrite = 0x10,
        Required = 0x20,  // a failure ends the program
        RetryOnce = 0x40,
        ShareRead = 0x100,
        ShareWrite = 0x200,
        Append = 0x400,
        CloseAfterOpen = 0x800,
        NoSharingRetry = 0x1000,
        // Name mode (the top three bits).
        TempInTempDir = 0x20000000,   // new temporary file in the temporary directory; name ignored
        TempInDir = 0x40000000,       // new temporary file in the directory `name`
        TempBesideFile = 0x80000000,  // new temporary file beside the file `name`
        InTempDir = 0xC0000000,       // `name` is a bare file name inside the temporary directory
        NameModeMask = 0xE0000000,
    };
    // The system's "normal" attribute, which every caller passes.
    static constexpr uint32_t kNormalAttributes = platform::AttributeNormal;

    File() = default;
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes whatever was open, then opens; see the flags above.
    FileErrorCode open(const char* name, uint32_t flags, uint32_t attributes = kNormalAttributes);
    FileErrorCode open(const String& name, uint32_t flags, uint32_t attributes = kNormalAttributes) {
        return open(name.c_str(), flags, attributes);
    }
    // open with Required; the message of the result also becomes the last failure text.
    FileErrorCode openRequired(const char* name, uint32_t flags, uint32_t attributes = kNormalAttributes);
    void close();
    bool isOpen() const { return static_cast<bool>(handle_); }

    bool read(void* buffer, int32_t count) override;
    int32_t readSome(void* buffer, int32_t count) override;
    bool peek(uint8_t& out) override;
    uint8_t peekByte() override;
    bool skip(int32_t distance) override;
    int32_t tell() override;
    bool seek(int32_t position) override;
    bool hasMore() override;
    bool write(const void* buffer, int32_t count) override;

    bool seekToEnd();
    // -1 when closed; the position is unchanged.
    int32_t size();
    // From the system's handle information; -1 when it cannot be had.
    int64_t size64();
    bool atEnd();

    // Reads at an offset and comes back to the current position.
    bool readAt(void* buffer, int32_t count, int32_t offset);
    bool readAll(String& out);
    bool readRange(String& out, int32_t offset, int32_t count);
    bool readTail(void* buffer, int32_t count);
    bool endsWithLineBreak();
    // Writes at the end without moving the current position.
    bool appendText(const char* text);
    bool appendText(const String& text);
    bool ensureLineBreakAtEnd();
    // Ends the file at the current position.
    bool truncate();
    bool flush();
    // Sets the last-write time from a local time.
    bool setModifiedTime(const platform::LocalDateTime& local);
    bool setModifiedTime(const DateTime& local);
    bool handleInformation(platform::FileHandleInfo& out);

    const String& lastErrorText() const { return lastError_; }
    // The opened name; the generated one when a temporary-name mode was used.
    const String& name() const { return name_; }
    platform::FileHandle handle() const { return handle_.get(); }

private:
    FileErrorCode fail(FileErrorCode code, uint32_t flags, uint32_t systemError);
    // The checks read and readSome share, then the system read; stores the failure text.
    bool readChecked(void* buffer, int32_t count, const char* nullBufferText, uint32_t& done);
    bool appendBytes(const void* data, int32_t count);
    void pushPosition();
    void popPosition();
    // Stores the text of a read or write failure; returns false for the caller to pass on.
    bool failed(const String& text) {
        lastError_ = text;
        return false;
    }

    platform::UniqueFileHandle handle_;
    String name_;
    std::vector<int32_t> savedPositions_;
    String lastError_;
    bool canRead_ = false;
    bool canWrite_ = false;
};

// True when the file exists, also when another process holds it or access to it is denied.
bool fileExists(const char* name);
inline bool fileExists(const String& name) {
    return fileExists(name.c_str());
}
// True exactly when another process holds the file so that it cannot be opened for reading and writing.
bool fileInUse(const char* name);
inline bool fileInUse(const String& name) {
    return fileInUse(name.c_str());
}

}  // namespace halvorn
