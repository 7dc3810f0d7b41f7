// Messages of the file error codes; other parts show them to users and write them to logs.
#include "system/file_error.h"

namespace halvorn {
namespace {

// Turns a numeric file error code into a fixed English text by using the code as an index into
// this table, so the texts must stand in the order of the FileErrorCode values.
constexpr const char* kMessages[] = {
    "Success.",
    "An unknown error occurred.",
    "The filename is invalid.",
    "The file was not found.",
    "The directory does not exist.",
    "The file is locked by another application.",
    "Failed to read the file into memory.",
    "Failed to write data to the file.",
    "Too many files are already open.",
    "An invalid parameter was used.",
    "The file already exists.",
    "Too many indexed files exist.",
    "Access denied.",
    "The file's Read-Only attribute is set.",
    "The file's contents are corrupted.",
    "Deletion failed.",
    "The file is too large to load into memory.",
    "Aborted by the user.",
    "Failed to create the directory.",
};
constexpr int kMessageCount = static_cast<int>(sizeof kMessages / sizeof kMessages[0]);
// Compares only the count: 19 texts for codes 0 to 18. Two texts in swapped places would still
// compile.
static_assert(kMessageCount == static_cast<int>(FileErrorCode::CreateDirectoryFailed) + 1,
              "one message per code");

}  // namespace

const char* fileErrorText(int32_t code) {
    // Both bounds are checked before indexing, so -1 and 19 alike become 1 and give "An unknown
    // error occurred."
    if (code < 0 || code >= kMessageCount) code = static_cast<int32_t>(FileErrorCode::UnknownError);
    return kMessages[code];
}

}  // namespace halvorn
