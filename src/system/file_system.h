// Whole-path work above the single File: unique names and short names, folders and folder trees,
// listings, attributes, disks, whole-file reads and writes, temporary files, copies, version
// resources and profile entries. Failures come back by result with the system error as the
// thread's last error; nothing here shows a message. Each section below names the file that
// holds it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/date_time.h"
#include "core/string.h"
#include "platform/file_system.h"
#include "system/file_error.h"

namespace halvorn {

// --- names (file_system.cpp) ---
// Gives report.txt the name report2.txt, report3.txt ... until no such file exists.
bool makeUnique(String& path);
String shortPath(const String& path);

String programFolder();
String programFileName();
String inProgramFolder(const char* name);

// --- folders (file_system.cpp) ---
bool folderExists(const String& path);
bool createFolder(const String& path);
// The same, appending each folder it made (parents first) to `created`.
bool createFolder(const String& path, std::vector<String>& created);
bool createParentFolder(const String& path);
bool removeFolder(const String& path);
// Deletes one file for deleteFolderTree; true on success, the system error left behind otherwise.
using TreeFileDeleter = std::function<bool(const String& path)>;
// The system's plain deletion of one file, the deleter of a tree with nothing to schedule.
bool deletePlainFile(const String& path);
// Deletes a folder with everything in it, each file through `deleteOne`; refuses short paths and
// the Windows folder.
bool deleteFolderTree(const String& path, const TreeFileDeleter& deleteOne);
bool setCurrentFolder(const String& path);

// --- listing (file_system.cpp) ---
struct FileInfo {
    uint32_t attributes = 0;
    int64_t size = 0;
    String name;
    String shortName;
    DateTime lastAccessTime;  // local time
    DateTime lastWriteTime;
    DateTime creationTime;

    bool isFolder() const { return (attributes & platform::AttributeDirectory) != 0; }
};

class FolderReader {
public:
    // "." and ".." and names with characters no valid path has are skipped.
    bool first(const String& pattern, FileInfo& out);
    bool next(FileInfo& out);
    // Ends the listing before the reader goes (the folder can then be removed); the thread's last
    // error stays as it was.
    void close() { handle_.reset(); }

private:
    bool deliver(const platform::FindEntry& entry, FileInfo& out);
    platform::UniqueFindHandle handle_;
};

bool fileInfo(const String& path, FileInfo& out);
int64_t fileSize(const String& path);
bool fileModifiedTime(const String& path, DateTime& out);
enum class TimeOrder { OldestFirst, NewestFirst };
// A stable sort by last-write time.
void sortByModifiedTime(std::vector<String>& paths, TimeOrder order);

// --- attributes (file_system.cpp) ---
int32_t attributes(const char* path);
bool setAttributes(const String& path, uint32_t bits);
bool changeAttributes(const String& path, uint32_t bits, uint32_t mask);
bool clearAttributes(const String& path, uint32_t bits);
bool setReadOnly(const String& path, bool on);
bool isReadOnly(const String& path);

// --- disks (file_system.cpp; what kind a drive is: platform/drives.h) ---
bool diskSpace(const String& path, int64_t& freeBytes, int64_t& totalBytes);
int64_t freeSpace(const String& path);
int64_t clusterSize(const String& path);

// --- whole files and temporary files (whole_files.cpp) ---
FileErrorCode readWholeFile(const String& path, String& out);
FileErrorCode writeWholeFile(const String& path, const void* data, int32_t length);
FileErrorCode writeWholeFile(const String& path, const String& data);
String newTempFileName(const String& folder, const String& extension = String());
bool writeTempFile(const void* data, int32_t length, String& path);
bool fileContentEquals(const String& path, const void* data, int32_t length);
bool setFileModifiedTime(const String& path, const DateTime& time);

// --- copies (file_system.cpp) ---
enum CopyFlags : uint32_t {
    CopyFailIfExists = 0x1,
    CopyCreateFolder = 0x2,
    CopyRetry = 0x4,
    CopyIntoFolder = 0x20,
    CopyUniqueName = 0x40,
    CopyByReading = 0x80,
};
bool copyFile(const String& source, uint32_t flags, const String& target);

// --- version resources (whole_files.cpp) ---
// How fileVersion gives the version: as written, or with each part padded to ten digits so that
// versions compare as texts.
enum class VersionForm { AsWritten, Padded };
// The "FileVersion" of a file's version resource with commas as points and no white space, in the
// form asked for; "" without one.
String fileVersion(const String& path, VersionForm form);
String versionString(const String& path, const char* name);

// --- profile entries (whole_files.cpp) ---
// One key=value entry of a profile file; an empty file name writes to WIN.INI.
bool writeIniValue(const char* section, const char* key, const char* value, const char* file);

}  // namespace halvorn
