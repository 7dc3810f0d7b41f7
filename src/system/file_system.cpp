// File-system operations on names, folders and whole paths: unique and short names, the program's
// own folder, folders and folder trees, listings and the facts and attributes of files, disk space,
// and copies.
#include "system/file_system.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/path.h"
#include "platform/file_handle.h"
#include "platform/process.h"
#include "platform/system_paths.h"
#include "system/file.h"

namespace halvorn {
namespace {

// Works on files and folders by path, mostly reporting failure through the result and the thread's
// last error. Facts about a file come from a one-entry folder listing, whose system times are
// turned into local ones here, while attributes are asked for directly. Folder creation and tree
// deletion call themselves, parents first in the one and contents first in the other. Copying
// first settles the final target name and its folder, then tries the system's copy or a piecewise
// one. Because many calls change the last error, code that reports one saves it before doing
// anything else.
DateTime localTimeOf(uint64_t fileTime) {
    DateTime out;
    platform::LocalDateTime local;
    if (fileTime != 0 && platform::fileTimeToLocal(fileTime, local)) {
        out.set(local.month, local.day, local.year);
        out.setTime(local.hour, local.minute, local.second);
    }
    return out;
}

String driveRoot(char letter) {
    return String::formatted("%c:\\", letter);
}

// Reading a whole file that others may read too.
constexpr uint32_t kOpenForReading = File::OpenExisting | File::NoWrite | File::ShareRead;  // 0x111

}  // namespace

// --- names and folders ---

bool makeUnique(String& path) {
    bool changed = false;
    while (fileExists(path)) {
        String base, ext;
        const int32_t point = path.findLast('.');
        // A point counts as the start of the extension only behind the last backslash. In
        // C:\a.b\report the point is at 4 and the backslash at 6, so the whole path is the base
        // and the number goes at its end. With neither present both searches give -1 and the path
        // is again the base.
        if (point > path.findLast('\\')) {
            base = path.substr(0, point);
            ext = path.substr(point);
        } else {
            base = path;
        }
        base.incrementTrailingNumber(1, 2, true);
        path = base + ext;
        changed = true;
    }
    return changed;
}

String shortPath(const String& path) {
    if (path.empty()) return String();
    // Allows at least 260 characters and twice the length for longer paths: 200 characters ask for
    // 400. If the system has no short form to give, the path comes back unchanged.
    const int32_t size = std::max(260, 2 * path.length());
    String out;
    return platform::shortPathName(path.c_str(), static_cast<uint32_t>(size), out) ? out : path;
}

String programFolder() {
    String self;
    return platform::programPath(self) ? directoryPart(self) : String();
}

String programFileName() {
    String self;
    return platform::programPath(self) ? fileNamePart(self) : String();
}

String inProgramFolder(const char* name) {
    return join(programFolder(), String(name ? name : ""));
}

// Tests by making the folder the current directory, which also rules out plain files. That
// directory belongs to the whole process, so the former one is put back before returning.
bool folderExists(const String& path) {
    if (path.isBlank()) return false;
    String previous;
    platform::currentDirectory(previous);
    if (platform::setCurrentDirectory(path.c_str())) {
        if (!previous.empty()) platform::setCurrentDirectory(previous.c_str());
        return true;
    }
    // A refusal for lack of rights still shows that something is there, so it counts as existing.
    return platform::lastError() == platform::ErrorAccessDenied;
}

namespace {

bool createFolderRecording(const String& path, std::vector<String>* created) {
    if (path.isBlank()) return platform::failWith(platform::ErrorInvalidParameter);
    String folder = path;
    // Up to three characters the backslash stays, since C: without it means the current folder of
    // that drive and not its root.
    if (folder.length() > 3) folder.removeTrailing('\\');
    if (folderExists(folder)) return true;
    String parent = folder;
    // The comparison ends the recursion where a path is its own parent. The parent's result is not
    // needed: if it could not be made, creating the folder itself fails below.
    if (parentFolder(parent) && !samePath(parent, folder)) createFolderRecording(parent, created);
    const bool made = platform::createDirectory(folder.c_str());
    // Saved at once because folderExists makes system calls that can replace the last error.
    const uint32_t error = platform::lastError();
    if (folderExists(folder)) {
        // Only a folder made by this call is recorded; one that appeared from elsewhere in the
        // meantime gives success without an entry, so the list does not claim it.
        if (made && created) created->push_back(folder);
        return true;
    }
    return platform::failWith(error);
}

}  // namespace

bool createFolder(const String& path) {
    return createFolderRecording(path, nullptr);
}

bool createFolder(const String& path, std::vector<String>& created) {
    return createFolderRecording(path, &created);
}

bool createParentFolder(const String& path) {
    return createFolder(directoryPart(path));
}

bool removeFolder(const String& path) {
    // Three characters or fewer covers drive roots such as C:\. The system removes only empty
    // folders, so deleteFolderTree empties them first.
    if (path.length() <= 3) return platform::failWith(platform::ErrorAccessDenied);
    String folder = path;
    folder.removeTrailing('\\');
    return platform::removeDirectory(folder.c_str());
}

bool deletePlainFile(const String& path) {
    return platform::systemDeleteFile(path.c_str());
}

bool deleteFolderTree(const String& path, const TreeFileDeleter& deleteOne) {
    String folder = path;
    folder.trim();
    // The trimmed path is compared, so surrounding blanks do not get past the length check. The
    // same test runs again for each subfolder, because the recursion enters here.
    if (folder.length() <= 3 || samePath(folder, platform::windowsDirectory()))
        return platform::failWith(platform::ErrorAccessDenied);
    bool ok = true;
    uint32_t lastFailure = 0;
    FolderReader reader;
    FileInfo entry;
    // One failed entry does not end the loop: the rest is still deleted, and the result becomes
    // false.
    for (bool more = reader.first(join(folder, "*.*"), entry); more; more = reader.next(entry)) {
        const String entryPath = join(folder, entry.name);
        const bool done = entry.isFolder() ? deleteFolderTree(entryPath, deleteOne) : deleteOne(entryPath);
        if (!done) {
            ok = false;
            lastFailure = platform::lastError();
        }
    }
    // An open listing holds the folder in use, so it must end before the folder can be removed.
    reader.close();
    if (!removeFolder(folder)) {
        ok = false;
        lastFailure = platform::lastError();
    }
    // Closing and later successful calls may have changed the last error, so the most recent
    // failure is set again; full success leaves 0.
    platform::setLastError(lastFailure);
    return ok;
}

bool setCurrentFolder(const String& path) {
    return platform::setCurrentDirectory(path.c_str());
}

// --- listing and file facts ---

bool FolderReader::deliver(const platform::FindEntry& entry, FileInfo& out) {
    // Skipping "." and ".." is also what keeps deleteFolderTree from descending into the same
    // folder again or climbing to its parent.
    if (entry.name == "." || entry.name == ".." || entry.name.findAny("/\"<>|*?:;") >= 0) return false;
    out.attributes = entry.attributes;
    out.size = static_cast<int64_t>(entry.size);
    out.name = entry.name;
    out.shortName = entry.shortName;
    out.lastAccessTime = localTimeOf(entry.lastAccessTime);
    out.lastWriteTime = localTimeOf(entry.lastWriteTime);
    out.creationTime = localTimeOf(entry.creationTime);
    return true;
}

// Starts a new listing, ending one still open. If the first entry is one to skip, as "." usually
// is, the search goes on with next.
bool FolderReader::first(const String& pattern, FileInfo& out) {
    close();
    platform::FindEntry entry;
    handle_ = platform::findFirstFile(pattern.c_str(), entry);
    if (!handle_) return false;
    if (deliver(entry, out)) return true;
    return next(out);
}

bool FolderReader::next(FileInfo& out) {
    if (!handle_) return false;
    platform::FindEntry entry;
    while (platform::findNextFile(handle_.get(), entry))
        if (deliver(entry, out)) return true;
    return false;
}

// The path serves as a search pattern: with wildcards in it, the first match is described. Folders
// are found as well as files.
bool fileInfo(const String& path, FileInfo& out) {
    FolderReader reader;
    return reader.first(path, out);
}

int64_t fileSize(const String& path) {
    FileInfo info;
    return fileInfo(path, info) ? info.size : -1;
}

bool fileModifiedTime(const String& path, DateTime& out) {
    FileInfo info;
    if (!fileInfo(path, info)) return false;
    out = info.lastWriteTime;
    return true;
}

void sortByModifiedTime(std::vector<String>& paths, TimeOrder order) {
    std::vector<std::pair<DateTime, String>> stamped;
    for (const String& path : paths) {
        // A file whose time cannot be read keeps the default DateTime, so its path stays in the
        // list. Times are read once before sorting, so a file written meanwhile cannot upset the
        // comparisons.
        DateTime time;
        fileModifiedTime(path, time);
        stamped.emplace_back(time, path);
    }
    std::stable_sort(stamped.begin(), stamped.end(), [order](const auto& a, const auto& b) {
        const int comparison = a.first.compare(b.first);
        // Both directions compare strictly, so equal times keep their given order; reversing an
        // ascending result would turn them round.
        return order == TimeOrder::NewestFirst ? comparison > 0 : comparison < 0;
    });
    paths.clear();
    for (auto& entry : stamped) paths.push_back(std::move(entry.second));
}

// --- attributes ---

int32_t attributes(const char* path) {
    if (!path) return -1;
    const uint32_t bits = platform::fileAttributes(path);
    return bits == platform::kInvalidAttributes ? -1 : static_cast<int32_t>(bits);
}

bool setAttributes(const String& path, uint32_t bits) {
    if (path.isBlank()) return platform::failWith(platform::ErrorInvalidParameter);
    return platform::setFileAttributes(path.c_str(), bits);
}

bool changeAttributes(const String& path, uint32_t bits, uint32_t mask) {
    const int32_t old = attributes(path.c_str());
    if (old < 0) return false;
    const uint32_t current = static_cast<uint32_t>(old);
    // Bits inside the mask come from `bits`, the others stay. With current 0x21, bits 0 and mask
    // 0x01 the result is 0x20. If nothing changes, the file is not touched.
    const uint32_t wanted = (bits & mask) | (current & ~mask);
    return wanted == current || setAttributes(path, wanted);
}

bool clearAttributes(const String& path, uint32_t bits) {
    return changeAttributes(path, 0, bits);
}

bool setReadOnly(const String& path, bool on) {
    return changeAttributes(path, on ? platform::AttributeReadOnly : 0u, platform::AttributeReadOnly);
}

bool isReadOnly(const String& path) {
    const int32_t bits = attributes(path.c_str());
    // The sign is tested first because -1, the answer for a missing file, has every bit set and
    // would look read-only.
    return bits >= 0 && (bits & platform::AttributeReadOnly) != 0;
}

// --- disks ---

bool diskSpace(const String& path, int64_t& freeBytes, int64_t& totalBytes) {
    const char letter = driveLetter(path);
    if (!letter) return platform::failWith(platform::ErrorInvalidParameter);
    const String root = driveRoot(letter);
    uint64_t freeEx = 0, totalEx = 0;
    if (platform::diskFreeSpaceEx(root.c_str(), freeEx, totalEx)) {
        freeBytes = static_cast<int64_t>(freeEx);
        totalBytes = static_cast<int64_t>(totalEx);
        return true;
    }
    // Only a system without the extended call goes on to the older one; any other failure is final
    // and keeps its error.
    if (platform::lastError() != platform::ErrorNotImplemented) return false;
    uint32_t sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
    if (!platform::diskFreeSpace(root.c_str(), sectors, bytes, freeClusters, totalClusters)) return false;
    // Widened before multiplying: 8 sectors of 512 bytes make 4,096, and a million such clusters
    // already come near the 32-bit limit.
    const int64_t cluster = int64_t{sectors} * bytes;
    freeBytes = cluster * freeClusters;
    totalBytes = cluster * totalClusters;
    return true;
}

int64_t freeSpace(const String& path) {
    int64_t freeBytes = 0, totalBytes = 0;
    return diskSpace(path, freeBytes, totalBytes) ? freeBytes : -1;
}

int64_t clusterSize(const String& path) {
    const char letter = driveLetter(path);
    if (!letter) return -1;
    uint32_t sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
    if (!platform::diskFreeSpace(driveRoot(letter).c_str(), sectors, bytes, freeClusters, totalClusters))
        return -1;
    return int64_t{sectors} * bytes;
}

// --- copies ---

namespace {

// One copy with the library's own reader and writer.
bool copyByReading(const String& source, const String& target, bool failIfExists) {
    if (fileSize(source) < 0) return false;
    File in;
    File out;
    if (in.open(source, kOpenForReading) != FileErrorCode::Success) return false;
    // The source is opened first, so a source that cannot be opened leaves the target untouched.
    if (out.open(target, failIfExists ? File::CreateNew : File::OpenOrCreate) != FileErrorCode::Success)
        return false;
    constexpr int32_t kPiece = 65536;
    std::vector<char> buffer(kPiece);
    int64_t remaining = in.size64();
    while (remaining > 0) {
        // 150,000 bytes are copied as 65,536, 65,536 and 18,928.
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(kPiece, remaining));
        if (!in.read(buffer.data(), n) || !out.write(buffer.data(), n)) return false;
        remaining -= n;
    }
    // OpenOrCreate keeps the old content, so a copy of 100 bytes over a file of 300 must be cut at
    // the current position, or the last 200 old bytes would remain.
    return out.truncate() && out.flush();
}

}  // namespace

bool copyFile(const String& source, uint32_t flags, const String& target) {
    if (source.isBlank() || target.isBlank()) return platform::failWith(platform::ErrorInvalidParameter);
    platform::setLastError(0);
    String destination = target;
    if (flags & CopyIntoFolder) destination = join(destination, fileNamePart(source));
    // Comes after the file name is joined on, since the final path is the one that must be free,
    // and before the attempts, so that all of them use the same name.
    if (flags & CopyUniqueName) makeUnique(destination);
    if (flags & CopyCreateFolder) createParentFolder(destination);
    // With CopyRetry there are up to ten attempts with nine pauses of 100 ms, so about 0.9 seconds
    // of waiting at most besides the copying.
    const int attempts = (flags & CopyRetry) ? 10 : 1;
    for (int attempt = 1;; ++attempt) {
        const bool failIfExists = (flags & CopyFailIfExists) != 0;
        const bool ok = (flags & CopyByReading)
                            ? copyByReading(source, destination, failIfExists)
                            : platform::systemCopyFile(source.c_str(), destination.c_str(), failIfExists);
        if (ok) return true;
        if (attempt >= attempts) return false;
        // Kept across the pause, so that an attempt that fails without a system error of its own
        // still leaves the earlier reason for the caller.
        const uint32_t error = platform::lastError();
        platform::sleepMs(100);
        platform::setLastError(error);
    }
}

}  // namespace halvorn
