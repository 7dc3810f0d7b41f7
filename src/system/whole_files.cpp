// Whole files at once: reading, writing and comparing them, temporary files and modified times;
// the strings of a file's version resource; single entries of profile files.
#include "system/file_system.h"

#include <algorithm>
#include <cstring>

#include "core/path.h"
#include "platform/file_handle.h"
#include "platform/system_paths.h"
#include "system/file.h"

namespace halvorn {
namespace {

// The open flags of File as the operations here use them.
constexpr uint32_t kOpenForReading = File::OpenExisting | File::NoWrite | File::ShareRead;      // 0x111
// Changing a file's time needs write access, so NoWrite is left out here; ShareWrite lets the open
// succeed while another handle is writing to the file.
constexpr uint32_t kOpenForStamping = File::OpenExisting | File::ShareRead | File::ShareWrite;  // 0x301

}  // namespace

FileErrorCode readWholeFile(const String& path, String& out) {
    // Cleared before the first check, so a failure further down hands back an empty string and not
    // the caller's old content.
    out.clear();
    if (path.isBlank()) return FileErrorCode::InvalidName;
    File file;
    const FileErrorCode opened = file.open(path, kOpenForReading);
    if (opened != FileErrorCode::Success) return opened;
    const int64_t size = file.size64();
    // String lengths are int32_t, so 2147483647 bytes is the largest size that passes; this check
    // is also what makes the casts below lossless.
    if (size >= (int64_t{1} << 31)) return FileErrorCode::TooLarge;
    if (size <= 0) return FileErrorCode::Success;
    if (!out.tryResize(static_cast<int32_t>(size))) {
        out.clear();
        return FileErrorCode::TooLarge;
    }
    if (!file.read(out.mutableData(), static_cast<int32_t>(size))) {
        // A failed read may have filled part of the buffer, which must not pass for content.
        out.clear();
        return FileErrorCode::ReadFailed;
    }
    return FileErrorCode::Success;
}

FileErrorCode writeWholeFile(const String& path, const void* data, int32_t length) {
    if (path.isBlank()) return FileErrorCode::InvalidName;
    File file;
    const FileErrorCode opened = file.open(path, File::CreateAlways);
    if (opened != FileErrorCode::Success) return opened;
    // Null data or a length of 0 or less counts as success once the file is open, with nothing
    // written. A failed write leaves the file where it is.
    if (data && length > 0 && !file.write(data, length)) return FileErrorCode::WriteFailed;
    return FileErrorCode::Success;
}

FileErrorCode writeWholeFile(const String& path, const String& data) {
    return writeWholeFile(path, data.data(), data.length());
}

String newTempFileName(const String& folder, const String& ext) {
    String path;
    const String directory = folder.empty() ? platform::tempDirectory() : folder;
    if (!platform::createTempFile(directory.c_str(), path)) return String();
    if (ext.empty()) return path;
    const String renamed = changeExtension(path, ext);
    if (!platform::systemMoveFile(path.c_str(), renamed.c_str())) {
        // The delete may change the last error, so the move's error is saved first and put back
        // for the caller to report.
        const uint32_t error = platform::lastError();
        platform::systemDeleteFile(path.c_str());
        platform::setLastError(error);
        return String();
    }
    return renamed;
}

bool writeTempFile(const void* data, int32_t length, String& path) {
    File file;
    if (file.open(nullptr, File::TempInTempDir) != FileErrorCode::Success) return false;
    // Set before the write, so the caller knows which file to remove even when the write fails and
    // false is returned.
    path = file.name();
    return length <= 0 || file.write(data, length);
}

bool fileContentEquals(const String& path, const void* data, int32_t length) {
    File file;
    if (file.open(path, kOpenForReading) != FileErrorCode::Success) return false;
    // Comparing sizes first rejects most mismatches without a read, and means the loop asks for
    // exactly the bytes the file holds.
    if (file.size64() != length) return false;
    const auto* expected = static_cast<const char*>(data);
    char piece[4096];
    for (int32_t done = 0; done < length;) {
        // 10000 bytes are compared as pieces of 4096, 4096 and 1808.
        const int32_t n = std::min<int32_t>(sizeof piece, length - done);
        if (!file.read(piece, n) || std::memcmp(piece, expected + done, static_cast<size_t>(n)) != 0)
            return false;
        done += n;
    }
    return true;
}

bool setFileModifiedTime(const String& path, const DateTime& time) {
    File file;
    if (file.open(path, kOpenForStamping) != FileErrorCode::Success) return false;
    return file.setModifiedTime(time);
}

// --- version resources ---

namespace {

// A string of the version resource in its first translation (US English, code page 1252 without
// one); false when there is none.
bool versionResourceString(const String& path, const char* name, String& out) {
    String resource;
    if (!platform::fileVersionResource(path.c_str(), resource)) return false;
    String translation("040904E4");
    const void* data = nullptr;
    uint32_t size = 0;
    if (platform::queryVersionValue(resource, "\\VarFileInfo\\Translation", data, size) && size >= 4) {
        const auto* words = static_cast<const uint8_t*>(data);
        // Both words are stored low byte first: the bytes 09 04 E4 04 give language 0x0409 and
        // code page 0x04E4, so the block name becomes "040904E4". The size check above covers
        // these four bytes.
        const uint32_t language = words[0] | (words[1] << 8);
        const uint32_t codePage = words[2] | (words[3] << 8);
        translation = String::formatted("%04X%04X", language, codePage);
    }
    const String block = String("\\StringFileInfo\\") + translation + "\\" + name;
    if (!platform::queryVersionValue(resource, block.c_str(), data, size)) return false;
    out.assign(static_cast<const char*>(data), static_cast<int32_t>(size));
    // The reported size may include the terminator or padding, so the text ends at its first zero
    // byte.
    const int32_t zero = out.find('\0');
    if (zero >= 0) out.truncateAt(zero);
    return true;
}

}  // namespace

String fileVersion(const String& path, VersionForm form) {
    String version;
    if (!versionResourceString(path, "FileVersion", version)) return String();
    version.replaceChar(',', '.');
    String compact;
    for (int32_t i = 0; i < version.length(); ++i)
        if (!isAsciiSpace(version[i])) compact.appendChar(version[i]);
    if (form == VersionForm::AsWritten) return compact;
    compact.toUpper();
    String padded;
    // Each part is filled with leading zeros to ten characters, so that a plain string comparison
    // orders versions by number: "1.10" becomes "0000000001.0000000010" and sorts after
    // "0000000001.0000000009". An empty part turns into ten zeros; a part longer than ten
    // characters stays as it is.
    for (const String& part : compact.split(".", String::SplitKeepEmpty)) {
        if (!padded.empty()) padded.appendChar('.');
        for (int32_t i = part.length(); i < 10; ++i) padded.appendChar('0');
        padded.append(part);
    }
    return padded;
}

String versionString(const String& path, const char* name) {
    String value;
    return versionResourceString(path, name, value) ? value : String();
}

// --- profile entries ---

bool writeIniValue(const char* section, const char* key, const char* value, const char* file) {
    // A null or an empty file name both select WIN.INI.
    return platform::writeProfileString(section, key, value, file && *file ? file : "WIN.INI");
}

}  // namespace halvorn
