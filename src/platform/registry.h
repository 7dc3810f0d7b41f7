// Thin wrappers over the system's registry calls: our names and types, the system's error number
// as the result (0 on success), no policy.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "platform/unique_handle.h"

namespace halvorn::platform {

// A borrowed registry key, a predefined root or one a UniqueRegistryKey owns; null stands for none.
using RegistryHandle = void*;

// The handle of a predefined root (0x80000000 .. 0x80000006).
RegistryHandle registryRoot(uint32_t root);

// `out` holds the opened key, or nothing when the result is not 0.
uint32_t createRegistryKey(RegistryHandle parent, const char* subkey, uint32_t access, UniqueRegistryKey& out,
                           bool& created);
uint32_t openRegistryKey(RegistryHandle parent, const char* subkey, uint32_t access, UniqueRegistryKey& out);

// `size` gives the buffer size and receives the value's size (also when the buffer is too small,
// which the system reports as ErrorMoreData).
uint32_t queryRegistryValue(RegistryHandle key, const char* name, uint32_t& type, void* buffer,
                            uint32_t& size);
uint32_t setRegistryValue(RegistryHandle key, const char* name, uint32_t type, const void* data,
                          uint32_t size);
uint32_t deleteRegistryValue(RegistryHandle key, const char* name);
uint32_t deleteRegistryKey(RegistryHandle parent, const char* subkey);
// The subkey name at `index`; ErrorNoMoreItems after the last.
uint32_t enumerateRegistryKey(RegistryHandle key, uint32_t index, String& name);
uint32_t registryKeyCounts(RegistryHandle key, uint32_t& subkeys, uint32_t& values);

}  // namespace halvorn::platform
