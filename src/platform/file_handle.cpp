// The system file calls behind File.
#include "platform/file_handle.h"

#include <windows.h>

namespace halvorn::platform {
namespace {

// Turns the program's handles, options and times into Win32 file calls and hands the results back
// as plain integers. A file's path starts at createFile, which returns an owning handle; reading,
// writing, seeking, flushing and time setting then borrow that handle and leave closing to the
// owner. The temporary-file, move and attribute functions work on paths alone. Nothing is
// remembered between calls, so a caller that wants the reason for a failure must read the last
// error before its next system call.
HANDLE toSystem(FileHandle handle) {
    return static_cast<HANDLE>(handle);
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// High 1 and low 5 give 4294967301.
uint64_t fromFileTime(const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Prefix of our temporary files; the system uses the first three characters.
constexpr const char* kTempPrefix = "hvs";

}  // namespace

// Access and share bits reach CreateFileA untranslated, so the build must stop if our values ever
// differ from the system's.
static_assert(AccessReadBit == GENERIC_READ && AccessWriteBit == GENERIC_WRITE);
static_assert(ShareReadBit == FILE_SHARE_READ && ShareWriteBit == FILE_SHARE_WRITE);

OpenedFile createFile(const char* path, uint32_t accessBits, uint32_t shareBits, Disposition disposition,
                      uint32_t attributes) {
    DWORD creation = OPEN_ALWAYS;
    switch (disposition) {
        case Disposition::OpenAlways:
            creation = OPEN_ALWAYS;
            break;
        case Disposition::OpenExisting:
            creation = OPEN_EXISTING;
            break;
        case Disposition::CreateNew:
            creation = CREATE_NEW;
            break;
        case Disposition::CreateAlways:
            creation = CREATE_ALWAYS;
            break;
    }
    HANDLE h = CreateFileA(path, accessBits, shareBits, nullptr, creation, attributes, nullptr);
    OpenedFile result;
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, which is not null; without this test
    // the owner would hold it as if it were an open file.
    if (h == INVALID_HANDLE_VALUE || h == nullptr) {
        result.error = GetLastError();
        // Keep the error where callers expect it even if a null handle came back without one.
        SetLastError(result.error);
    } else {
        result.handle.reset(h);
    }
    return result;
}

bool readFile(FileHandle handle, void* buffer, uint32_t count, uint32_t& done) {
    DWORD n = 0;
    // The null last argument asks for a synchronous read. At the end of a file the call succeeds
    // with 0 bytes, so callers recognize the end by `done`, not by the return value.
    BOOL ok = ReadFile(toSystem(handle), buffer, count, &n, nullptr);
    done = n;
    return ok != 0;
}

bool writeFile(FileHandle handle, const void* buffer, uint32_t count, uint32_t& done) {
    DWORD n = 0;
    BOOL ok = WriteFile(toSystem(handle), buffer, count, &n, nullptr);
    done = n;
    return ok != 0;
}

bool setFilePosition(FileHandle handle, int64_t distance, SeekOrigin origin, int64_t* newPosition) {
    DWORD method = FILE_BEGIN;
    if (origin == SeekOrigin::Current) method = FILE_CURRENT;
    if (origin == SeekOrigin::End) method = FILE_END;
    LARGE_INTEGER move;
    move.QuadPart = distance;
    LARGE_INTEGER result;
    result.QuadPart = 0;
    // The distance may be negative for Current and End. A target before the start of the file
    // fails, and `newPosition` then stays untouched.
    if (!SetFilePointerEx(toSystem(handle), move, &result, method)) return false;
    if (newPosition) *newPosition = result.QuadPart;
    return true;
}

bool fileHandleInfo(FileHandle handle, FileHandleInfo& out) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(toSystem(handle), &info)) return false;
    out.attributes = info.dwFileAttributes;
    out.creationTime = fromFileTime(info.ftCreationTime);
    out.lastAccessTime = fromFileTime(info.ftLastAccessTime);
    out.lastWriteTime = fromFileTime(info.ftLastWriteTime);
    out.volumeSerial = info.dwVolumeSerialNumber;
    out.sizeHigh = info.nFileSizeHigh;
    out.sizeLow = info.nFileSizeLow;
    out.linkCount = info.nNumberOfLinks;
    out.indexHigh = info.nFileIndexHigh;
    out.indexLow = info.nFileIndexLow;
    return true;
}

bool flushFile(FileHandle handle) {
    return FlushFileBuffers(toSystem(handle)) != 0;
}

bool setEndOfFile(FileHandle handle) {
    // The file is cut or extended at the current file pointer, so setFilePosition has to come
    // first.
    return SetEndOfFile(toSystem(handle)) != 0;
}

namespace {

// SystemTimeToFileTime refuses impossible dates such as month 13, which ends the conversion with
// false. The step to universal time uses the daylight-saving offset in force now, not the one of
// the given date; fileTimeToLocal applies the same rule in the other direction.
bool localToUniversal(const LocalDateTime& local, FILETIME& utcTime) {
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(local.year);
    st.wMonth = static_cast<WORD>(local.month);
    st.wDay = static_cast<WORD>(local.day);
    st.wHour = static_cast<WORD>(local.hour);
    st.wMinute = static_cast<WORD>(local.minute);
    st.wSecond = static_cast<WORD>(local.second);
    FILETIME localTime;
    if (!SystemTimeToFileTime(&st, &localTime)) return false;
    return LocalFileTimeToFileTime(&localTime, &utcTime) != 0;
}

}  // namespace

bool setLastWriteTime(FileHandle handle, const LocalDateTime& local) {
    FILETIME utcTime;
    // A failed conversion stops before the file is touched. Null pointers leave the creation and
    // last-access times as they are.
    return localToUniversal(local, utcTime) && SetFileTime(toSystem(handle), nullptr, nullptr, &utcTime) != 0;
}

bool setCreationAndWriteTime(FileHandle handle, const LocalDateTime& local) {
    FILETIME utcTime;
    return localToUniversal(local, utcTime) &&
           SetFileTime(toSystem(handle), &utcTime, nullptr, &utcTime) != 0;
}

bool createTempFile(const char* directory, String& out) {
    char buffer[MAX_PATH + 1] = {};
    // The 0 lets the system pick the number in the name and create the file at once, which
    // reserves the name. The file stays until someone deletes it.
    if (GetTempFileNameA(directory, kTempPrefix, 0, buffer) == 0) return false;
    out = buffer;
    return true;
}

bool systemMoveFile(const char* from, const char* to) {
    // MoveFileA fails when the target already exists. Files can move to another volume, folders
    // cannot.
    return MoveFileA(from, to) != 0;
}

uint32_t fileAttributes(const char* path) {
    // Compare the result with kInvalidAttributes before testing single bits: that value has all
    // bits set and would pass as a directory.
    return GetFileAttributesA(path);
}

}  // namespace halvorn::platform
