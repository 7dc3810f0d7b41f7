// The system error numbers the program tells apart or reports, with the system's values, and the
// calling thread's last error. Every layer names an error through here, never by its number.
#pragma once

#include <cstdint>

namespace halvorn::platform {

// Unscoped: the numbers travel as plain uint32_t (the last error, registry results) and are
// compared with them.
enum SystemError : uint32_t {
    ErrorNone = 0,
    ErrorFileNotFound = 2,
    ErrorPathNotFound = 3,
    ErrorTooManyOpenFiles = 4,
    ErrorAccessDenied = 5,
    ErrorInvalidHandle = 6,
    ErrorNotEnoughMemory = 8,
    ErrorSharingViolation = 32,
    ErrorLockViolation = 33,
    ErrorFileExists = 80,
    ErrorInvalidParameter = 87,
    ErrorNotImplemented = 120,  // the system lacks the function
    ErrorInsufficientBuffer = 122,
    ErrorInvalidName = 123,
    ErrorBadPathName = 161,
    ErrorBusy = 170,
    ErrorAlreadyExists = 183,
    ErrorMoreData = 234,
    ErrorNoMoreItems = 259,
    ErrorNoToken = 1008,
    ErrorNoSuchGroup = 1319,
};

uint32_t lastError();
void setLastError(uint32_t error);

// Leaves `error` as the last error and returns false: the failure path of the many functions that
// report by result.
inline bool failWith(uint32_t error) {
    setLastError(error);
    return false;
}

}  // namespace halvorn::platform
