// Thin wrappers over the system's folder, listing, attribute, disk, copy, version-resource and
// profile calls. Failures come back as false (or null) with the system error as the last error.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "platform/file_handle.h"

namespace halvorn::platform {

// One entry of a folder listing; times are 100 ns units since 1601 (universal time).
struct FindEntry {
    uint32_t attributes = 0;
    uint64_t size = 0;
    String name;
    String shortName;
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
    uint64_t creationTime = 0;
};
// A borrowed listing handle (UniqueFindHandle owns one).
using FindHandle = void*;

// Null when nothing matches or the call fails.
UniqueFindHandle findFirstFile(const char* pattern, FindEntry& out);
bool findNextFile(FindHandle handle, FindEntry& out);
// A universal file time as local calendar time.
bool fileTimeToLocal(uint64_t fileTime, LocalDateTime& out);

bool createDirectory(const char* path);
bool removeDirectory(const char* path);
bool setCurrentDirectory(const char* path);
bool currentDirectory(String& out);
bool setFileAttributes(const char* path, uint32_t attributes);
bool systemDeleteFile(const char* path);
bool systemCopyFile(const char* source, const char* target, bool failIfExists);

// The extended free-space call, looked up at run time; false with last error ErrorNotImplemented
// when missing.
bool diskFreeSpaceEx(const char* root, uint64_t& freeBytes, uint64_t& totalBytes);
bool diskFreeSpace(const char* root, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                   uint32_t& freeClusters, uint32_t& totalClusters);

// `bufferSize` bounds the answer; false when the system fails or it does not fit.
bool shortPathName(const char* path, uint32_t bufferSize, String& out);

// The version resource of a file (version.dll, loaded at run time); false when there is none.
bool fileVersionResource(const char* path, String& out);
// A value of a version resource; false when it is missing.
bool queryVersionValue(const String& resource, const char* subBlock, const void*& data, uint32_t& size);

bool writeProfileString(const char* section, const char* key, const char* value, const char* file);

}  // namespace halvorn::platform
