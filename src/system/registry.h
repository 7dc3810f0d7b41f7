// RegistryKey: a cursor on one open registry key that descends into subkeys and returns to the
// parent, reads values with defaults, writes with the program's conventions and deletes key trees.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"
#include "platform/registry.h"

namespace halvorn {

// The predefined roots.
enum RegistryRoot : uint32_t {
    ClassesRoot = 0x80000000,
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
    Users = 0x80000003,
    CurrentConfig = 0x80000005,
    DynData = 0x80000006,
};

// "HKEY_LOCAL_MACHINE\" and so on; "" for a root without a long form.
const char* registryRootLongName(uint32_t root);
// "HKLM" and so on.
const char* registryRootShortName(uint32_t root);

// A value as registry reads and writes carry it: an integer, a real or a text.
struct RegistryValue {
    enum class Kind { None, Integer, Real, Text };
    Kind kind = Kind::None;
    int64_t integer = 0;
    double real = 0;
    String text;

    static RegistryValue ofInteger(int64_t v);
    static RegistryValue ofReal(double v);
    static RegistryValue ofText(const String& v);
    int64_t toInteger() const;
    double toReal() const;
    String toText() const;
    bool toBool() const;
};

// What a RegistryKey is for. A key for writing opens the subkeys it uses for writing and creates
// them when missing (openSubForUse); a key for reading opens only existing ones.
enum class Access { Read, Write };

class RegistryKey {
public:
    enum AccessMask : uint32_t {
        AccessRead = 0x20009,
        AccessReadWrite = 0x2000F,
        AccessReadWriteDelete = 0x3000F,
    };
    enum OpenFlags : uint32_t {
        CreateMissing = 0x0,  // the default: a missing key is created
        ShowErrors = 0x10,    // a failure shows the system's text as a "Registry Error" (error_display.h)
        ExistingOnly = 0x40,  // without it, a missing key is created
    };
    enum WriteFlags : uint32_t {
        DropIfEmpty = 0x8,  // an empty text or a zero number deletes the value instead
        AsBinary = 0x80,
        AsExpandable = 0x100,
        QuoteItems = 0x400,
    };
    enum ReadFlags : uint32_t {
        Required = 0x2,  // a missing value ends the program
        UnquoteItems = 0x200,
    };
    enum DeleteFlags : uint32_t {
        DeleteShowErrors = 0x10,
        DeleteOnlyIfEmpty = 0x20,
    };
    // Results of deletions.
    enum DeleteResult : int { Deleted = 1, NotFound = 2, DeleteFailed = 3, NotEmpty = 4 };
    // Results of open.
    enum OpenResult : int { OpenFailed = 0, OpenedExisting = 1, CreatedNew = 2 };

    explicit RegistryKey(Access access = Access::Read) : access_(access) {}
    ~RegistryKey() { closeAll(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    int open(uint32_t root, const char* subkeyPath, uint32_t flags = CreateMissing,
             uint32_t access = AccessReadWrite);
    int openSub(const char* subkeyPath, uint32_t flags = CreateMissing, uint32_t access = AccessReadWrite);
    int openSubForUse(const char* subkeyPath);
    // `path` starts with "\HKLM\", "\HKCU\" ... (any case); anything else fails with ErrorBadPathName.
    int openPath(const char* path, uint32_t flags = CreateMissing, uint32_t access = AccessReadWrite);
    void close();
    void closeAll();

    bool isOpen() const { return static_cast<bool>(key_); }
    bool writable() const { return access_ == Access::Write; }
    void setAccess(Access access) { access_ = access; }
    const String& path() const { return path_; }
    int depth() const { return static_cast<int>(parents_.size()); }

    static bool exists(uint32_t root, const char* subkeyPath);
    bool valueExists(const char* name);
    int32_t subkeyCount();
    bool hasSubkeys() { return subkeyCount() > 0; }
    bool isEmpty();
    // Appends the names of the subkeys; returns how many were appended.
    int32_t enumerateSubkeys(std::vector<String>& out);

    String readText(const char* name, const char* defaultValue = "", uint32_t flags = 0);
    int32_t readInt(const char* name, int32_t defaultValue = 0, uint32_t flags = 0);
    double readDouble(const char* name, double defaultValue = 0, uint32_t flags = 0);
    bool readBool(const char* name, bool defaultValue = false, uint32_t flags = 0);
    bool readValue(const char* name, RegistryValue& out, uint32_t flags = 0);
    // Appends the items, which end at the first empty one.
    bool readMultiText(const char* name, std::vector<String>& out, uint32_t flags = 0);

    bool writeText(const char* name, const String& text, uint32_t flags = 0);
    bool writeInt(const char* name, int32_t value, uint32_t flags = 0);
    bool writeBool(const char* name, bool value);
    bool writeDouble(const char* name, double value);
    bool writeValue(const char* name, const RegistryValue& value, uint32_t flags = 0);
    bool writeMultiText(const char* name, const std::vector<String>& items, uint32_t flags = 0);

    int deleteValue(const char* name);
    // Deletes a subkey of the current key with everything below it.
    int deleteSubkey(const char* subkeyName, uint32_t flags = 0);
    static int deleteKey(uint32_t root, const char* parentPath, const char* subkeyName, uint32_t flags = 0);
    // The path's last component is the key to delete.
    static int deleteKeyPath(uint32_t root, const char* path, uint32_t flags = 0);

private:
    int openFrom(platform::RegistryHandle parent, const char* subkeyPath, uint32_t flags, uint32_t access,
                 const String& displayPath);
    // Reads the raw value; false (error left as the last error) when missing or unreadable.
    bool readRaw(const char* name, uint32_t& type, String& data, uint32_t flags);
    bool writeRaw(const char* name, uint32_t type, const void* data, uint32_t size);
    bool failNotOpen();
    // The "Registry Error" box for the last error, when `flags` ask for it (ShowErrors or
    // DeleteShowErrors) and the system has a text for it; the last error stays as it was.
    static void showLastError(uint32_t flags);

    Access access_ = Access::Read;
    // The current key; the keys it was opened below wait in `parents_`, the nearest last.
    platform::UniqueRegistryKey key_;
    String path_;
    std::vector<platform::UniqueRegistryKey> parents_;
    std::vector<String> parentPaths_;
};

// "\HKLM\Software\Key\Value": the text of the value, "" when anything is missing.
String readPathValue(const char* path);
bool writePathValue(const char* path, const String& text);

}  // namespace halvorn
