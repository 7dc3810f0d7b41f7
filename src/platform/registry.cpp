// The system's registry calls behind RegistryKey.
#include "platform/registry.h"

#include <windows.h>

namespace halvorn::platform {
namespace {

// Passes registry operations on to the ANSI registry calls, converting handles and integer types
// on the way. Each operation returns the system's error number directly and does not rely on the
// last error. Keys that are opened or created land in a UniqueRegistryKey, while the other
// functions borrow a key from the caller. A usual sequence starts at registryRoot, opens a subkey
// and then works with its values.
HKEY toSystem(RegistryHandle key) {
    return static_cast<HKEY>(key);
}

// Longest subkey name the enumeration reads.
constexpr DWORD kMaxSubkeyName = 199;

}  // namespace

// On a 64-bit system 0x80000002 becomes 0xFFFFFFFF80000002. Without the step through the signed
// type the upper half would be zero and the handle would not match the system's constant.
RegistryHandle registryRoot(uint32_t root) {
    // The predefined handles are sign-extended 32-bit values.
    return reinterpret_cast<RegistryHandle>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
}

uint32_t createRegistryKey(RegistryHandle parent, const char* subkey, uint32_t access, UniqueRegistryKey& out,
                           bool& created) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Opens the key when it exists already; the disposition tells the two cases apart.
    const LONG rc = RegCreateKeyExA(toSystem(parent), subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                    nullptr, &key, &disposition);
    // Whatever `out` held before is replaced even on failure, so no old key is mistaken for the
    // new one.
    out.reset(rc == ERROR_SUCCESS ? key : nullptr);
    created = rc == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
    return static_cast<uint32_t>(rc);
}

uint32_t openRegistryKey(RegistryHandle parent, const char* subkey, uint32_t access, UniqueRegistryKey& out) {
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExA(toSystem(parent), subkey, 0, access, &key);
    out.reset(rc == ERROR_SUCCESS ? key : nullptr);
    return static_cast<uint32_t>(rc);
}

uint32_t queryRegistryValue(RegistryHandle key, const char* name, uint32_t& type, void* buffer,
                            uint32_t& size) {
    DWORD systemType = 0;
    // Goes in as the buffer's capacity and comes back as the value's size in bytes. With a null
    // buffer the call just reports type and size, which lets a caller allocate first.
    DWORD systemSize = size;
    const LONG rc =
        RegQueryValueExA(toSystem(key), name, nullptr, &systemType, static_cast<BYTE*>(buffer), &systemSize);
    type = systemType;
    size = systemSize;
    return static_cast<uint32_t>(rc);
}

// `size` counts bytes; for string types it has to include the terminator.
uint32_t setRegistryValue(RegistryHandle key, const char* name, uint32_t type, const void* data,
                          uint32_t size) {
    return static_cast<uint32_t>(
        RegSetValueExA(toSystem(key), name, 0, type, static_cast<const BYTE*>(data), size));
}

uint32_t deleteRegistryValue(RegistryHandle key, const char* name) {
    return static_cast<uint32_t>(RegDeleteValueA(toSystem(key), name));
}

// The system refuses to delete a key that still has subkeys, so a tree has to be removed from the
// bottom up.
uint32_t deleteRegistryKey(RegistryHandle parent, const char* subkey) {
    return static_cast<uint32_t>(RegDeleteKeyA(toSystem(parent), subkey));
}

uint32_t enumerateRegistryKey(RegistryHandle key, uint32_t index, String& name) {
    char buffer[kMaxSubkeyName + 1] = {};
    // Counts the terminator on the way in but not on the way out: for the subkey `abc` it goes in
    // as 200 and returns as 3.
    DWORD length = kMaxSubkeyName + 1;
    // Indexes shift when subkeys are deleted or added, so a loop that deletes should not simply
    // count upwards.
    const LONG rc = RegEnumKeyExA(toSystem(key), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_SUCCESS) name.assign(buffer, static_cast<int32_t>(length));
    return static_cast<uint32_t>(rc);
}

uint32_t registryKeyCounts(RegistryHandle key, uint32_t& subkeys, uint32_t& values) {
    DWORD s = 0;
    DWORD v = 0;
    const LONG rc = RegQueryInfoKeyA(toSystem(key), nullptr, nullptr, nullptr, &s, nullptr, nullptr, &v,
                                     nullptr, nullptr, nullptr, nullptr);
    // Both counts are assigned whatever the result, so check the result before using them.
    subkeys = s;
    values = v;
    return static_cast<uint32_t>(rc);
}

}  // namespace halvorn::platform
