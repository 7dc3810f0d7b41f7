// The outcome of opening a file (and of other file operations), each with a fixed English message.
#pragma once

#include <cstdint>

namespace halvorn {

enum class FileErrorCode : int32_t {
    Success = 0,
    UnknownError = 1,
    InvalidName = 2,
    NotFound = 3,
    DirectoryNotFound = 4,
    Locked = 5,
    ReadFailed = 6,
    WriteFailed = 7,
    TooManyOpen = 8,
    InvalidParameter = 9,
    AlreadyExists = 10,
    TooManyIndexed = 11,
    AccessDenied = 12,
    ReadOnly = 13,
    Corrupted = 14,
    DeleteFailed = 15,
    TooLarge = 16,
    Aborted = 17,
    CreateDirectoryFailed = 18,
};

// The message of a code; any value outside the enumeration gives the message of UnknownError.
// Codes travel as plain numbers between parts, hence the integer form.
const char* fileErrorText(int32_t code);
inline const char* fileErrorText(FileErrorCode code) {
    return fileErrorText(static_cast<int32_t>(code));
}

}  // namespace halvorn
