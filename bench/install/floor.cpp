// The floor of the installation benchmark: the least any installer has to do to put a data set on
// disk, so that installers are judged against the machine and not only against each other.
//   floor install PACK DIR     create every file of PACK below DIR, write it, stamp it
//   floor uninstall PACK DIR   delete every file of PACK below DIR, then the emptied folders
// PACK is the data set stored uncompressed (written by bench/install-compare):
//   "HFLOOR01", u32 count, u32 zero, then per file: u64 data offset, u64 size, u64 FILETIME stamp,
//   u32 name bytes, the name (UTF-16LE, relative, backslashes); then the files' bytes.
// The pack is mapped, so the file data is written straight from the system's file cache: what
// counts is starting the process, mapping the pack, creating the folders and files, writing each
// file with one call, setting its modification time and closing it. Nothing is decompressed,
// checked or registered, and nothing is logged.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
    uint64_t offset;
    uint64_t size;
    FILETIME stamp;
    std::wstring name;
};

template <typename T>
T read(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

class Pack {
public:
    bool open(const wchar_t* path) {
        file_ = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file_ == INVALID_HANDLE_VALUE) return false;
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file_, &size) || size.QuadPart < 16) return false;
        size_ = static_cast<uint64_t>(size.QuadPart);
        mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!mapping_) return false;
        view_ = static_cast<const unsigned char*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
        return view_ && std::memcmp(view_, "HFLOOR01", 8) == 0 && readIndex();
    }
    ~Pack() {
        if (view_) UnmapViewOfFile(view_);
        if (mapping_) CloseHandle(mapping_);
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    const std::vector<Entry>& entries() const { return entries_; }
    const unsigned char* data(const Entry& e) const { return view_ + e.offset; }

private:
    bool readIndex() {
        const uint32_t count = read<uint32_t>(view_ + 8);
        uint64_t at = 16;
        entries_.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (at + 28 > size_) return false;
            Entry e;
            e.offset = read<uint64_t>(view_ + at);
            e.size = read<uint64_t>(view_ + at + 8);
            const uint64_t stamp = read<uint64_t>(view_ + at + 16);
            e.stamp.dwLowDateTime = static_cast<DWORD>(stamp);
            e.stamp.dwHighDateTime = static_cast<DWORD>(stamp >> 32);
            const uint32_t nameBytes = read<uint32_t>(view_ + at + 24);
            at += 28;
            if (nameBytes % 2 || at + nameBytes > size_ || e.offset > size_ || e.size > size_ - e.offset)
                return false;
            e.name.resize(nameBytes / 2);
            std::memcpy(e.name.data(), view_ + at, nameBytes);
            at += nameBytes;
            entries_.push_back(std::move(e));
        }
        return true;
    }

    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    const unsigned char* view_ = nullptr;
    uint64_t size_ = 0;
    std::vector<Entry> entries_;
};

std::wstring parentOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Creates the folder and every missing folder above it.
void makeFolders(const std::wstring& folder) {
    for (size_t slash = folder.find(L'\\', 3);; slash = folder.find(L'\\', slash + 1)) {
        CreateDirectoryW(folder.substr(0, slash).c_str(), nullptr);
        if (slash == std::wstring::npos) return;
    }
}

int install(const Pack& pack, const std::wstring& root) {
    int failures = 0;
    std::wstring madeFolder;
    for (const Entry& e : pack.entries()) {
        const std::wstring path = root + L'\\' + e.name;
        const std::wstring folder = parentOf(path);
        if (folder != madeFolder) {
            makeFolders(folder);
            madeFolder = folder;
        }
        HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) {
            ++failures;
            continue;
        }
        const unsigned char* data = pack.data(e);
        for (uint64_t left = e.size; left > 0;) {
            const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(left, 1u << 30));
            DWORD written = 0;
            if (!WriteFile(out, data, chunk, &written, nullptr) || written != chunk) {
                ++failures;
                break;
            }
            data += chunk;
            left -= chunk;
        }
        if (!SetFileTime(out, nullptr, nullptr, &e.stamp)) ++failures;
        CloseHandle(out);
    }
    return failures;
}

int uninstall(const Pack& pack, const std::wstring& root) {
    int failures = 0;
    std::vector<std::wstring> folders{root};
    for (const Entry& e : pack.entries()) {
        const std::wstring path = root + L'\\' + e.name;
        if (!DeleteFileW(path.c_str())) ++failures;
        for (std::wstring folder = parentOf(path); folder.size() > root.size(); folder = parentOf(folder))
            folders.push_back(folder);
    }
    // Deepest first, so that each folder is empty when its turn comes.
    std::sort(folders.begin(), folders.end(), [](const std::wstring& a, const std::wstring& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::wstring& folder : folders)
        if (!RemoveDirectoryW(folder.c_str())) ++failures;
    return failures;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 || (std::wcscmp(argv[1], L"install") != 0 && std::wcscmp(argv[1], L"uninstall") != 0)) {
        std::fputs("usage: floor install|uninstall PACK DIR\n", stderr);
        return 2;
    }
    Pack pack;
    if (!pack.open(argv[2])) {
        std::fputs("floor: the pack cannot be read\n", stderr);
        return 3;
    }
    std::wstring root = argv[3];
    while (root.size() > 3 && root.back() == L'\\') root.pop_back();
    const int failures = std::wcscmp(argv[1], L"install") == 0 ? install(pack, root) : uninstall(pack, root);
    if (failures) std::fprintf(stderr, "floor: %d operations failed\n", failures);
    return failures ? 1 : 0;
}
