// RegistryKey: the stack of open keys, typed reads and writes, and tree deletion.
#include "system/registry.h"

#include <cstring>
#include <utility>

#include "core/fatal.h"
#include "core/path.h"
#include "platform/system_errors.h"
#include "platform/system_paths.h"
#include "system/error_display.h"

namespace halvorn {
namespace {

constexpr uint32_t kAccessAll = 0xF003F;

enum ValueType : uint32_t {
    TypeText = 1,
    TypeExpandable = 2,
    TypeBinary = 3,
    TypeNumber = 4,
    TypeMultiText = 7
};

struct RootName {
    uint32_t root;
    const char* longName;
    const char* shortName;
};
constexpr RootName kRoots[] = {
    {LocalMachine, "HKEY_LOCAL_MACHINE\\", "HKLM"},   {CurrentUser, "HKEY_CURRENT_USER\\", "HKCU"},
    {ClassesRoot, "HKEY_CLASSES_ROOT\\", "HKCR"},     {Users, "HKEY_USERS\\", "HKU"},
    {CurrentConfig, "HKEY_CURRENT_CONFIG\\", "HKCC"}, {DynData, "", "HKDD"},
};

// The "Registry Error" box for the last error, when the system has a text for it.
void showLastError(uint32_t flags) {
    if (!(flags & RegistryKey::ShowErrors)) return;
    const uint32_t error = platform::lastError();
    const String text = platform::systemErrorText(error);
    if (!text.empty()) showError(text.c_str(), "Registry Error");
    platform::setLastError(error);
}

// Splits "key\path\value" at its last backslash.
void splitValuePath(const char* path, String& keyPath, String& valueName) {
    const String full(path ? path : "");
    const int32_t slash = full.findLast('\\');
    keyPath = slash < 0 ? String() : full.substr(0, slash);
    valueName = slash < 0 ? full : full.substr(slash + 1);
}

}  // namespace

const char* registryRootLongName(uint32_t root) {
    for (const RootName& r : kRoots)
        if (r.root == root) return r.longName;
    return "";
}

const char* registryRootShortName(uint32_t root) {
    for (const RootName& r : kRoots)
        if (r.root == root) return r.shortName;
    return "";
}

// --- RegistryValue ---

RegistryValue RegistryValue::ofInteger(int64_t v) {
    RegistryValue value;
    value.kind = Kind::Integer;
    value.integer = v;
    return value;
}

RegistryValue RegistryValue::ofReal(double v) {
    RegistryValue value;
    value.kind = Kind::Real;
    value.real = v;
    return value;
}

RegistryValue RegistryValue::ofText(const String& v) {
    RegistryValue value;
    value.kind = Kind::Text;
    value.text = v;
    return value;
}

int64_t RegistryValue::toInteger() const {
    switch (kind) {
        case Kind::Integer:
            return integer;
        case Kind::Real:
            return static_cast<int64_t>(real);
        case Kind::Text:
            return text.toInt64(String::ParseSkipLeadingSpace);
        default:
            return 0;
    }
}

double RegistryValue::toReal() const {
    switch (kind) {
        case Kind::Integer:
            return static_cast<double>(integer);
        case Kind::Real:
            return real;
        case Kind::Text:
            return text.toDouble(String::ParseSkipLeadingSpace);
        default:
            return 0;
    }
}

String RegistryValue::toText() const {
    switch (kind) {
        case Kind::Integer:
            return String::fromInt64(integer);
        case Kind::Real:
            return String::fromDouble(real, -1);
        case Kind::Text:
            return text;
        default:
            return String();
    }
}

bool RegistryValue::toBool() const {
    return kind == Kind::Text ? text.toBool() : toReal() != 0;
}

// --- opening and closing ---

int RegistryKey::openFrom(platform::RegistryHandle parent, const char* subkeyPath, uint32_t flags,
                          uint32_t access, const String& displayPath) {
    platform::UniqueRegistryKey key;
    bool created = false;
    const uint32_t rc = (flags & ExistingOnly)
                            ? platform::openRegistryKey(parent, subkeyPath, access, key)
                            : platform::createRegistryKey(parent, subkeyPath, access, key, created);
    if (rc != 0) {
        platform::setLastError(rc);
        showLastError(flags);
        return OpenFailed;
    }
    if (key_) {
        parents_.push_back(std::move(key_));
        parentPaths_.push_back(path_);
    }
    key_ = std::move(key);
    path_ = displayPath;
    platform::setLastError(0);
    return created ? CreatedNew : OpenedExisting;
}

int RegistryKey::open(uint32_t root, const char* subkeyPath, uint32_t flags, uint32_t access) {
    const char* subkey = subkeyPath ? subkeyPath : "";
    return openFrom(platform::registryRoot(root), subkey, flags, access,
                    String(registryRootLongName(root)) + subkey);
}

int RegistryKey::openSub(const char* subkeyPath, uint32_t flags, uint32_t access) {
    if (!key_) {
        platform::setLastError(platform::ErrorInvalidParameter);
        return OpenFailed;
    }
    const char* subkey = subkeyPath ? subkeyPath : "";
    return openFrom(key_.get(), subkey, flags, access, path_ + "\\" + subkey);
}

int RegistryKey::openSubForUse(const char* subkeyPath) {
    return writable() ? openSub(subkeyPath, CreateMissing, AccessReadWrite)
                      : openSub(subkeyPath, ExistingOnly, AccessRead);
}

int RegistryKey::openPath(const char* path, uint32_t flags, uint32_t access) {
    const String full(path ? path : "");
    for (const RootName& r : kRoots) {
        const String prefix = String("\\") + r.shortName + "\\";
        if (full.startsWithNoCase(prefix.c_str()))
            return open(r.root, full.c_str() + prefix.length(), flags, access);
    }
    platform::setLastError(platform::ErrorBadPathName);
    showLastError(flags);
    return OpenFailed;
}

void RegistryKey::close() {
    if (!key_) return;
    key_.reset();
    path_.clear();
    if (!parents_.empty()) {
        key_ = std::move(parents_.back());
        path_ = parentPaths_.back();
        parents_.pop_back();
        parentPaths_.pop_back();
    }
}

void RegistryKey::closeAll() {
    while (key_) close();
}

bool RegistryKey::failNotOpen() {
    platform::setLastError(platform::ErrorInvalidHandle);
    return false;
}

// --- queries ---

bool RegistryKey::exists(uint32_t root, const char* subkeyPath) {
    if (!subkeyPath || !*subkeyPath) {
        platform::setLastError(platform::ErrorInvalidParameter);
        return false;
    }
    platform::UniqueRegistryKey key;
    const uint32_t rc = platform::openRegistryKey(platform::registryRoot(root), subkeyPath, kAccessAll, key);
    if (rc != 0) {
        platform::setLastError(rc);
        return false;
    }
    return true;
}

bool RegistryKey::valueExists(const char* name) {
    if (!key_) return failNotOpen();
    uint32_t type = 0;
    uint32_t size = 0;
    const uint32_t rc = platform::queryRegistryValue(key_.get(), name, type, nullptr, size);
    platform::setLastError(rc);
    return rc == 0 || rc == platform::ErrorMoreData;
}

int32_t RegistryKey::subkeyCount() {
    if (!key_) {
        failNotOpen();
        return -1;
    }
    uint32_t subkeys = 0;
    uint32_t values = 0;
    const uint32_t rc = platform::registryKeyCounts(key_.get(), subkeys, values);
    if (rc != 0) {
        platform::setLastError(rc);
        return -1;
    }
    return static_cast<int32_t>(subkeys);
}

bool RegistryKey::isEmpty() {
    if (!key_) return failNotOpen();
    uint32_t subkeys = 0;
    uint32_t values = 0;
    if (platform::registryKeyCounts(key_.get(), subkeys, values) != 0) return false;
    return subkeys == 0 && values == 0;
}

int32_t RegistryKey::enumerateSubkeys(std::vector<String>& out) {
    if (!key_) {
        failNotOpen();
        return 0;
    }
    int32_t count = 0;
    for (uint32_t index = 0;; ++index) {
        String name;
        const uint32_t rc = platform::enumerateRegistryKey(key_.get(), index, name);
        if (rc != 0) {
            platform::setLastError(rc == platform::ErrorNoMoreItems ? 0 : rc);
            break;
        }
        out.push_back(name);
        ++count;
    }
    return count;
}

// --- reading ---

bool RegistryKey::readRaw(const char* name, uint32_t& type, String& data, uint32_t flags) {
    uint32_t rc = platform::ErrorInvalidHandle;
    if (key_) {
        char small[32];
        uint32_t size = sizeof small;
        rc = platform::queryRegistryValue(key_.get(), name, type, small, size);
        if (rc == 0) {
            data.assign(small, static_cast<int32_t>(size));
        } else if (rc == platform::ErrorMoreData) {
            data.resize(static_cast<int32_t>(size));
            rc = platform::queryRegistryValue(key_.get(), name, type, data.mutableData(), size);
            if (rc == 0) data.truncateAt(static_cast<int32_t>(size));
        }
    }
    const bool readable = rc == 0 && (type == TypeText || type == TypeExpandable || type == TypeBinary ||
                                      type == TypeMultiText || (type == TypeNumber && data.length() == 4));
    if (readable) return true;
    if (flags & Required)
        fatal(
            "The following registry key is required by %s, but is invalid or does not exist:\n\n%s%s\n\nIf "
            "you "
            "have tried moving this program to a different computer by copying files, this will not work.  "
            "This "
            "program must be reinstalled.",
            engineProductName(), path_.c_str(), name ? name : "");
    platform::setLastError(rc != 0 ? rc : platform::ErrorFileNotFound);
    return false;
}

bool RegistryKey::readValue(const char* name, RegistryValue& out, uint32_t flags) {
    uint32_t type = 0;
    String data;
    if (!readRaw(name, type, data, flags)) return false;
    if (type == TypeNumber) {
        const auto* b = reinterpret_cast<const uint8_t*>(data.data());
        const uint32_t n = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        out = RegistryValue::ofInteger(static_cast<int32_t>(n));
        return true;
    }
    if (type == TypeText) {
        const int32_t zero = data.find('\0');
        if (zero >= 0) data.truncateAt(zero);
    }
    out = RegistryValue::ofText(data);
    return true;
}

String RegistryKey::readText(const char* name, const char* defaultValue, uint32_t flags) {
    RegistryValue value;
    return readValue(name, value, flags) ? value.toText() : String(defaultValue ? defaultValue : "");
}

int32_t RegistryKey::readInt(const char* name, int32_t defaultValue, uint32_t flags) {
    RegistryValue value;
    return readValue(name, value, flags) ? static_cast<int32_t>(value.toInteger()) : defaultValue;
}

double RegistryKey::readDouble(const char* name, double defaultValue, uint32_t flags) {
    RegistryValue value;
    return readValue(name, value, flags) ? value.toReal() : defaultValue;
}

bool RegistryKey::readBool(const char* name, bool defaultValue, uint32_t flags) {
    RegistryValue value;
    return readValue(name, value, flags) ? value.toBool() : defaultValue;
}

bool RegistryKey::readMultiText(const char* name, std::vector<String>& out, uint32_t flags) {
    uint32_t type = 0;
    String data;
    if (!readRaw(name, type, data, flags) || type == TypeNumber) return false;
    int32_t start = 0;
    while (start < data.length()) {
        int32_t end = data.find('\0', start);
        if (end < 0) end = data.length();
        if (end == start) break;
        String item = data.substr(start, end - start);
        if ((flags & UnquoteItems) && item.length() >= 2 && item[0] == '"' && item.endsWith("\"")) {
            item.removeFirst(1);
            item.removeLast(1);
        }
        out.push_back(item);
        start = end + 1;
    }
    return true;
}

// --- writing ---

bool RegistryKey::writeRaw(const char* name, uint32_t type, const void* data, uint32_t size) {
    if (!key_) return failNotOpen();
    const uint32_t rc = platform::setRegistryValue(key_.get(), name, type, data, size);
    platform::setLastError(rc);
    return rc == 0;
}

bool RegistryKey::writeText(const char* name, const String& text, uint32_t flags) {
    if ((flags & DropIfEmpty) && text.empty()) return deleteValue(name) == Deleted;
    uint32_t type = TypeText;
    if (flags & AsBinary)
        type = TypeBinary;
    else if (flags & AsExpandable)
        type = TypeExpandable;
    // The text's terminating zero is part of the value.
    return writeRaw(name, type, text.c_str(), static_cast<uint32_t>(text.length()) + 1);
}

bool RegistryKey::writeInt(const char* name, int32_t value, uint32_t flags) {
    if ((flags & DropIfEmpty) && value == 0) return deleteValue(name) == Deleted;
    const auto n = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                              static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    return writeRaw(name, TypeNumber, bytes, 4);
}

bool RegistryKey::writeBool(const char* name, bool value) {
    return writeInt(name, value ? 1 : 0, 0);
}

bool RegistryKey::writeDouble(const char* name, double value) {
    return writeText(name, String::fromDouble(value, -1), 0);
}

bool RegistryKey::writeValue(const char* name, const RegistryValue& value, uint32_t flags) {
    if (value.kind == RegistryValue::Kind::Integer)
        return writeInt(name, static_cast<int32_t>(value.integer), flags);
    return writeText(name, value.toText(), flags);
}

bool RegistryKey::writeMultiText(const char* name, const std::vector<String>& items, uint32_t flags) {
    String data;
    for (const String& item : items) {
        if (flags & QuoteItems) {
            String quoted = item;
            data.append(quoted.quote());
        } else {
            data.append(item);
        }
        data.appendChar('\0');
    }
    data.appendChar('\0');
    return writeRaw(name, TypeMultiText, data.data(), static_cast<uint32_t>(data.length()));
}

// --- deleting ---

int RegistryKey::deleteValue(const char* name) {
    if (!key_) {
        failNotOpen();
        return NotFound;
    }
    const uint32_t rc = platform::deleteRegistryValue(key_.get(), name);
    platform::setLastError(rc);
    if (rc == 0) return Deleted;
    return rc == platform::ErrorFileNotFound ? NotFound : DeleteFailed;
}

int RegistryKey::deleteSubkey(const char* subkeyName, uint32_t flags) {
    if (!key_ || !subkeyName || !*subkeyName) return NotFound;
    if (flags & DeleteOnlyIfEmpty) {
        if (openSub(subkeyName, ExistingOnly, AccessRead) != OpenFailed) {
            const bool empty = isEmpty();
            close();
            if (!empty) return NotEmpty;
        }
    }
    if (openSub(subkeyName, ExistingOnly, AccessReadWriteDelete) != OpenFailed) {
        std::vector<String> children;
        enumerateSubkeys(children);
        for (const String& child : children) deleteSubkey(child.c_str(), flags & ~uint32_t{DeleteShowErrors});
        close();
    } else if (platform::lastError() != platform::ErrorFileNotFound) {
        showLastError(flags);
    }
    const uint32_t rc = platform::deleteRegistryKey(key_.get(), subkeyName);
    platform::setLastError(rc);
    if (rc == 0) return Deleted;
    if (rc == platform::ErrorFileNotFound) return NotFound;
    showLastError(flags);
    return DeleteFailed;
}

int RegistryKey::deleteKey(uint32_t root, const char* parentPath, const char* subkeyName, uint32_t flags) {
    RegistryKey parent;
    if (parent.open(root, parentPath, ExistingOnly, AccessReadWriteDelete) == OpenFailed)
        return platform::lastError() == platform::ErrorFileNotFound ? NotFound : DeleteFailed;
    return parent.deleteSubkey(subkeyName, flags);
}

int RegistryKey::deleteKeyPath(uint32_t root, const char* path, uint32_t flags) {
    String parentPath, name;
    splitValuePath(path, parentPath, name);
    return deleteKey(root, parentPath.c_str(), name.c_str(), flags);
}

// --- whole paths ---

String readPathValue(const char* path) {
    String keyPath, valueName;
    splitValuePath(path, keyPath, valueName);
    RegistryKey key;
    if (key.openPath(keyPath.c_str(), RegistryKey::ExistingOnly, RegistryKey::AccessRead) ==
        RegistryKey::OpenFailed)
        return String();
    return key.readText(valueName.c_str(), "");
}

bool writePathValue(const char* path, const String& text) {
    String keyPath, valueName;
    splitValuePath(path, keyPath, valueName);
    RegistryKey key(Access::Write);
    if (key.openPath(keyPath.c_str(), RegistryKey::CreateMissing, RegistryKey::AccessReadWrite) ==
        RegistryKey::OpenFailed)
        return false;
    return key.writeText(valueName.c_str(), text);
}

}  // namespace halvorn
