// The system calls behind the file-system operations.
#include "platform/file_system.h"

#include <windows.h>

#include "platform/library.h"

namespace halvorn::platform {
namespace {

// Wraps the system's listing, folder, attribute, copy, disk-space and version calls so that
// outputs are written only on success. A listing starts with findFirstFile, which already delivers
// the first entry, and continues with findNextFile on the same handle until it returns false.
// Version data takes two steps: fileVersionResource loads the whole block into a String, and
// queryVersionValue then finds values inside that block. The extended disk-space call and the
// version functions are looked up on each call, and a missing one counts as a failure.
uint64_t fromFileTime(const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

void fromFindData(const WIN32_FIND_DATAA& data, FindEntry& out) {
    out.attributes = data.dwFileAttributes;
    // Both halves are needed from 4 GB up: a 5 GB file arrives as high 1 and low 1073741824.
    out.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    out.name = data.cFileName;
    // Empty when the entry has no separate short name.
    out.shortName = data.cAlternateFileName;
    out.lastAccessTime = fromFileTime(data.ftLastAccessTime);
    out.lastWriteTime = fromFileTime(data.ftLastWriteTime);
    out.creationTime = fromFileTime(data.ftCreationTime);
}

}  // namespace

UniqueFindHandle findFirstFile(const char* pattern, FindEntry& out) {
    WIN32_FIND_DATAA data{};
    HANDLE h = FindFirstFileA(pattern, &data);
    // The failure value is not null, so it is replaced by an empty owner that callers can test and
    // that has nothing to close.
    if (h == INVALID_HANDLE_VALUE) return UniqueFindHandle();
    fromFindData(data, out);
    return UniqueFindHandle(h);
}

bool findNextFile(FindHandle handle, FindEntry& out) {
    WIN32_FIND_DATAA data{};
    // False means the end of the listing as well as a real failure; the last error is
    // ERROR_NO_MORE_FILES at the normal end.
    if (!FindNextFileA(static_cast<HANDLE>(handle), &data)) return false;
    fromFindData(data, out);
    return true;
}

bool fileTimeToLocal(uint64_t fileTime, LocalDateTime& out) {
    FILETIME universal;
    universal.dwLowDateTime = static_cast<DWORD>(fileTime);
    universal.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
    FILETIME local;
    SYSTEMTIME t;
    if (!FileTimeToLocalFileTime(&universal, &local) || !FileTimeToSystemTime(&local, &t)) return false;
    out.year = t.wYear;
    out.month = t.wMonth;
    out.day = t.wDay;
    out.hour = t.wHour;
    out.minute = t.wMinute;
    out.second = t.wSecond;
    return true;
}

bool createDirectory(const char* path) {
    return CreateDirectoryA(path, nullptr) != 0;
}

bool removeDirectory(const char* path) {
    // The system removes only empty folders, so the contents must be deleted first.
    return RemoveDirectoryA(path) != 0;
}

bool setCurrentDirectory(const char* path) {
    // The current folder belongs to the whole process: changing it alters how relative paths
    // resolve on every thread.
    return SetCurrentDirectoryA(path) != 0;
}

bool currentDirectory(String& out) {
    char buffer[MAX_PATH + 1] = {};
    const DWORD n = GetCurrentDirectoryA(MAX_PATH + 1, buffer);
    // On success n leaves out the terminating null, so 260 characters just fit the 261-byte
    // buffer. When the buffer is too small, n is the size needed instead, and the content must not
    // be used.
    if (n == 0 || n > MAX_PATH) return false;
    out.assign(buffer, static_cast<int32_t>(n));
    return true;
}

bool setFileAttributes(const char* path, uint32_t attributes) {
    return SetFileAttributesA(path, attributes) != 0;
}

bool systemDeleteFile(const char* path) {
    // The system refuses to delete a read-only file; clear that attribute with setFileAttributes
    // first.
    return DeleteFileA(path) != 0;
}

bool systemCopyFile(const char* source, const char* target, bool failIfExists) {
    return CopyFileA(source, target, failIfExists ? TRUE : FALSE) != 0;
}

bool diskFreeSpaceEx(const char* root, uint64_t& freeBytes, uint64_t& totalBytes) {
    using FreeSpaceExFn = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    auto freeSpaceEx = reinterpret_cast<FreeSpaceExFn>(systemFunction("kernel32.dll", "GetDiskFreeSpaceExA"));
    if (!freeSpaceEx) {
        SetLastError(ErrorNotImplemented);
        return false;
    }
    ULARGE_INTEGER available, total, totalFree;
    if (!freeSpaceEx(root, &available, &total, &totalFree)) return false;
    // This is the free space of the whole volume. Under disk quotas the caller may be allowed
    // less, which is what the unused `available` holds.
    freeBytes = totalFree.QuadPart;
    totalBytes = total.QuadPart;
    return true;
}

bool diskFreeSpace(const char* root, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                   uint32_t& freeClusters, uint32_t& totalClusters) {
    DWORD spc = 0, bps = 0, freeCount = 0, totalCount = 0;
    // The bytes are the product of three of these numbers and need 64-bit arithmetic: 8 sectors of
    // 512 bytes times 2000000 free clusters is 8192000000.
    if (!GetDiskFreeSpaceA(root, &spc, &bps, &freeCount, &totalCount)) return false;
    sectorsPerCluster = spc;
    bytesPerSector = bps;
    freeClusters = freeCount;
    totalClusters = totalCount;
    return true;
}

bool shortPathName(const char* path, uint32_t bufferSize, String& out) {
    String buffer;
    buffer.resize(static_cast<int32_t>(bufferSize) + 1);
    const DWORD n = GetShortPathNameA(path, buffer.mutableData(), bufferSize);
    // A buffer that is too small makes the call return the size needed, null included, which is
    // above bufferSize. With bufferSize 260 the longest path accepted has 259 characters.
    if (n == 0 || n >= bufferSize) return false;
    // Drops the unused rest of the buffer, so that the length matches the path.
    buffer.truncateAt(static_cast<int32_t>(n));
    out = buffer;
    return true;
}

bool fileVersionResource(const char* path, String& out) {
    using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
    using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
    auto getSize = reinterpret_cast<SizeFn>(systemFunction("version.dll", "GetFileVersionInfoSizeA"));
    auto getInfo = reinterpret_cast<InfoFn>(systemFunction("version.dll", "GetFileVersionInfoA"));
    if (!getSize || !getInfo) return false;
    DWORD handle = 0;
    const DWORD size = getSize(path, &handle);
    if (size == 0) return false;
    String data;
    // The String serves as a byte buffer here. The resource contains zero bytes, so its length
    // counts, not the first null.
    data.resize(static_cast<int32_t>(size));
    if (!getInfo(path, 0, size, data.mutableData())) return false;
    out = data;
    return true;
}

bool queryVersionValue(const String& resource, const char* subBlock, const void*& data, uint32_t& size) {
    using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
    auto query = reinterpret_cast<QueryFn>(systemFunction("version.dll", "VerQueryValueA"));
    if (!query) return false;
    void* value = nullptr;
    UINT length = 0;
    // The value found is not a copy: it points into `resource`, which must stay alive and
    // unchanged while `data` is in use. For text values the length counts characters, not bytes.
    if (!query(resource.data(), subBlock, &value, &length) || !value) return false;
    data = value;
    size = length;
    return true;
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* file) {
    // A null value deletes the key, and a null key deletes the whole section. A file name without
    // a path is looked for in the Windows folder.
    return WritePrivateProfileStringA(section, key, value, file) != 0;
}

}  // namespace halvorn::platform
