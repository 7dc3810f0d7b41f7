// The security calls: the administrator check, object owners and access lists, and files created
// so that nothing planted at their path is opened or followed. The security functions are looked
// up at run time; a missing one fails its operation with last error ErrorNotImplemented.
#pragma once

#include <cstdint>

#include "platform/file_handle.h"

namespace halvorn::platform {

// Kinds of named objects, with the system's values.
enum SecurityObjectType : uint32_t {
    SecurityObjectFile = 1,  // a file or folder
    SecurityObjectService = 2,
    SecurityObjectPrinter = 3,
    SecurityObjectRegistryKey = 4,
};

// Whether the thread's token (the process's when the thread has none) would be granted access
// by a descriptor that allows only the Administrators group. False when a step fails.
bool tokenIsAdministrator(bool& isAdministrator);

// Makes the user of the process token the owner of the object; 0 or the system error
// (ErrorNoToken when the user cannot be determined). The caller enables the privileges this may need.
uint32_t setOwnerToProcessUser(const char* objectName, uint32_t objectType);

// Adds to the object's access list an entry granting `access` to Everyone, inherited by contained
// folders and files; 0 or the system error (ErrorNoSuchGroup when the Everyone group cannot be
// made). When the new list cannot be built, an old list with entries is written back.
uint32_t grantEveryoneAccess(const char* objectName, uint32_t objectType, uint32_t access);

// Replaces the folder's access list with one that no parent's entries reach: Administrators and
// the system have full access, Everyone may read and run; all inherited by everything below.
// Nobody else can write, rename or delete in it. 0 or the system error.
uint32_t restrictFolderToAdministrators(const char* folder);

// For checks after the fact: the rights the object's access list allows Everyone (0 when it has
// no such entry), and whether the user of the process token owns it. False when the object's
// security cannot be read.
bool everyoneAllowedAccess(const char* objectName, uint32_t objectType, uint32_t& mask);
bool ownedByProcessUser(const char* objectName, uint32_t objectType, bool& owned);

// Removes what sits at `path` before a new file is made there, but only a plain file: a folder,
// a link or a junction is left alone and reported as ErrorFileExists. 0 when nothing is there
// or the file is gone, the system error otherwise.
uint32_t removePlainFile(const char* path);

// Creates a file that did not exist, with the folder's default security: fails (ErrorFileExists)
// when anything is at the path, a link or junction included, which is never followed.
// `accessBits` (FileAccessBits) are the handle's rights; `shareBits` (FileShareBits) what others
// may do while it is open. Null with the system error in `error`.
UniqueFileHandle createNewFile(const char* path, uint32_t accessBits, uint32_t shareBits, uint32_t& error);

// Opens an existing file for reading without following a link, letting others only read it:
// while the handle is open nobody can write, rename or delete it. Null on failure.
UniqueFileHandle openPinnedForReading(const char* path);

}  // namespace halvorn::platform
