// RegistryKey as a cursor: the names of the roots, the stack of open keys, what the current key
// holds, the deletion of key trees, and the values that a whole path names.
#include "system/registry.h"

#include <utility>

#include "platform/system_errors.h"
#include "platform/system_paths.h"
#include "system/error_display.h"

namespace halvorn {
namespace {

constexpr uint32_t kAccessAll = 0xF003F;

// Long names carry their closing backslash because open() appends the subkey directly; short names
// do not, since openPath() puts a backslash on both sides.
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

// Splits "key\path\value" at its last backslash.
void splitValuePath(const char* path, String& keyPath, String& valueName) {
    // The last component becomes the name: "Software\A\B" gives "Software\A" and "B". Without a
    // backslash the key path is empty and the whole text is the name; with a trailing one the name
    // is empty. A null path counts as empty.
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

// DeleteShowErrors has the same bit as ShowErrors, so one test serves both openings and deletions;
// the two must stay equal.
void RegistryKey::showLastError(uint32_t flags) {
    if (!(flags & ShowErrors)) return;
    const uint32_t error = platform::lastError();
    const String text = platform::systemErrorText(error);
    if (!text.empty()) showError(text.c_str(), "Registry Error");
    // Showing the box may change the thread's last error, and callers read it afterwards, so it is
    // put back.
    platform::setLastError(error);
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
    // The current key is stacked only once the new one is open, so a failed open leaves the cursor
    // where it was. `parents_` and `parentPaths_` grow together here and shrink together in
    // close().
    if (key_) {
        parents_.push_back(std::move(key_));
        parentPaths_.push_back(path_);
    }
    key_ = std::move(key);
    path_ = displayPath;
    platform::setLastError(0);
    return created ? CreatedNew : OpenedExisting;
}

// Opening from a root does not close the current key: it is stacked like a parent, and close()
// returns to it even if the two are unrelated.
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
        // The prefix needs its closing backslash, so a bare "\HKLM" matches no root. For
        // "\HKLM\Software\Key" the prefix is 6 characters long and the subkey is "Software\Key".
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
    // Resetting first leaves `key_` empty when no parent waits, which is what ends the loop in
    // closeAll().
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
    // No buffer is passed, as only presence matters. ErrorMoreData means there is data that did
    // not fit, so the value exists.
    const uint32_t rc = platform::queryRegistryValue(key_.get(), name, type, nullptr, size);
    platform::setLastError(rc);
    return rc == 0 || rc == platform::ErrorMoreData;
}

int32_t RegistryKey::subkeyCount() {
    if (!key_) {
        failNotOpen();
        // -1 keeps a failure apart from a key without subkeys; hasSubkeys() answers false for
        // both.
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
    // A key whose counts cannot be read passes for not empty, so deleteSubkey() with
    // DeleteOnlyIfEmpty keeps it.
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
            // Running out of items is the normal end and clears the error. Another code stays as
            // the last error, and the names found so far remain in `out` and in the count.
            platform::setLastError(rc == platform::ErrorNoMoreItems ? 0 : rc);
            break;
        }
        out.push_back(name);
        ++count;
    }
    return count;
}

// --- deleting ---

int RegistryKey::deleteSubkey(const char* subkeyName, uint32_t flags) {
    // An empty name is turned away because opening it could yield the current key itself, whose
    // children would then be deleted.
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
        // The names are collected before anything is deleted, because removing subkeys during the
        // enumeration would shift the indexes and skip siblings.
        enumerateSubkeys(children);
        // The recursive call takes the key opened above as its parent and returns with it current
        // again. Error boxes are off below the top level and the children's results are ignored;
        // deleting the key itself decides the answer.
        for (const String& child : children) deleteSubkey(child.c_str(), flags & ~uint32_t{DeleteShowErrors});
        // This returns to the parent, which the deletion below needs as `key_` because it names
        // the subkey relative to it.
        close();
    } else if (platform::lastError() != platform::ErrorFileNotFound) {
        // A missing key shows nothing here and ends as NotFound below; after another failure the
        // deletion is still tried.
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
    // When the parent is missing, the subkey is missing too, hence NotFound rather than
    // DeleteFailed.
    if (parent.open(root, parentPath, ExistingOnly, AccessReadWriteDelete) == OpenFailed)
        return platform::lastError() == platform::ErrorFileNotFound ? NotFound : DeleteFailed;
    return parent.deleteSubkey(subkeyName, flags);
}

int RegistryKey::deleteKeyPath(uint32_t root, const char* path, uint32_t flags) {
    String parentPath, name;
    // The root comes separately, so the path has no "\HKLM\" prefix: "Software\A\B" deletes B
    // below "Software\A". A trailing backslash leaves an empty name, which deleteSubkey() answers
    // with NotFound.
    splitValuePath(path, parentPath, name);
    return deleteKey(root, parentPath.c_str(), name.c_str(), flags);
}

// --- whole paths ---

String readPathValue(const char* path) {
    String keyPath, valueName;
    splitValuePath(path, keyPath, valueName);
    RegistryKey key;
    // ExistingOnly keeps a read from creating the key it looks for.
    if (key.openPath(keyPath.c_str(), RegistryKey::ExistingOnly, RegistryKey::AccessRead) ==
        RegistryKey::OpenFailed)
        return String();
    return key.readText(valueName.c_str(), "");
}

bool writePathValue(const char* path, const String& text) {
    String keyPath, valueName;
    splitValuePath(path, keyPath, valueName);
    RegistryKey key(Access::Write);
    // Missing keys are created on the way, so a new key may stay behind even when the value cannot
    // be written.
    if (key.openPath(keyPath.c_str(), RegistryKey::CreateMissing, RegistryKey::AccessReadWrite) ==
        RegistryKey::OpenFailed)
        return false;
    return key.writeText(valueName.c_str(), text);
}

}  // namespace halvorn
