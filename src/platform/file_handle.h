// Thin wrappers over the system's file handle calls that File is built on: our names and types,
// no policy. Failures come back as false (or a null handle) with the system error left as the
// thread's last error.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "platform/system_errors.h"
#include "platform/unique_handle.h"

namespace halvorn::platform {

// A borrowed system file handle (UniqueFileHandle owns one); null stands for "no handle" (the
// system's invalid value never leaves here).
using FileHandle = void*;

// The system's file attribute bits we look at or pass.
enum FileAttributeBits : uint32_t {
    AttributeReadOnly = 0x1,
    AttributeHidden = 0x2,
    AttributeSystem = 0x4,
    AttributeDirectory = 0x10,
    AttributeNormal = 0x80,
};
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// The rights a handle is opened with, with the system's values; none of them still lets the
// handle ask for the file's facts.
enum FileAccessBits : uint32_t {
    AccessNone = 0,
    AccessReadBit = 0x80000000,
    AccessWriteBit = 0x40000000,
};

// What others may do with the file while the handle is open, with the system's values.
enum FileShareBits : uint32_t {
    ShareNothing = 0,
    ShareReadBit = 0x1,
    ShareWriteBit = 0x2,
};

enum class Disposition { OpenAlways, OpenExisting, CreateNew, CreateAlways };
enum class SeekOrigin { Begin, Current, End };

struct OpenedFile {
    UniqueFileHandle handle;  // null on failure
    uint32_t error = 0;       // the system error of a failed attempt, else 0
};

// The system's information record for an open handle; times are 100 ns units since 1601 (UTC).
struct FileHandleInfo {
    uint32_t attributes = 0;
    uint64_t creationTime = 0;
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
    uint32_t volumeSerial = 0;
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;
    uint32_t linkCount = 0;
    uint32_t indexHigh = 0;
    uint32_t indexLow = 0;
};

// A local calendar time as the file times need it.
struct LocalDateTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

// `accessBits` (FileAccessBits) and `shareBits` (FileShareBits) as the system takes them.
OpenedFile createFile(const char* path, uint32_t accessBits, uint32_t shareBits, Disposition disposition,
                      uint32_t attributes);

// `done` receives the bytes actually moved, also when the call fails.
bool readFile(FileHandle handle, void* buffer, uint32_t count, uint32_t& done);
bool writeFile(FileHandle handle, const void* buffer, uint32_t count, uint32_t& done);

// Moves the file pointer; `newPosition` (optional) receives the resulting absolute position.
bool setFilePosition(FileHandle handle, int64_t distance, SeekOrigin origin, int64_t* newPosition);
bool fileHandleInfo(FileHandle handle, FileHandleInfo& out);
bool flushFile(FileHandle handle);
bool setEndOfFile(FileHandle handle);
// Converts local time to the system's file time, then to universal time, and sets only the
// last-write time.
bool setLastWriteTime(FileHandle handle, const LocalDateTime& local);
// The same for the creation time and the last-write time together.
bool setCreationAndWriteTime(FileHandle handle, const LocalDateTime& local);

// Creates an empty file with a unique name in `directory` and returns its path in `out`.
bool createTempFile(const char* directory, String& out);
bool systemMoveFile(const char* from, const char* to);
// kInvalidAttributes when the file cannot be queried.
uint32_t fileAttributes(const char* path);

}  // namespace halvorn::platform
