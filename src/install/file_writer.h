// Writing one installed file so that no half-written file ever stands under its name: the data go
// to a partial file beside the destination ("<name>.~hs"), which gets its stamp, its attributes
// and, with VerifyWrites, is read back; then it is moved over the destination in one step. A run
// that is killed leaves at most the partial file, which the next run writes over.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "format/script_settings.h"

namespace halvorn {

// Where writing a file stopped.
enum class WriteStage {
    Written,  // the file stands under its name
    Data,     // the partial file could not be created or written (a full disk, say); it is gone
    Verify,   // what was read back differs; the partial file is gone
    Move,     // the destination could not be replaced (held by another process, read-only, ...)
};

enum class VerifyWrite { No, Yes };

struct WriteOutcome {
    WriteStage stage = WriteStage::Written;
    uint32_t error = 0;    // the system error of the failure (0 after a verification mismatch)
    bool created = false;  // written where no file was before
};

// The partial file of `destination`.
String partialFileName(const String& destination);

// Writes `size` bytes to `path` through its partial file; `attributes` -1 leaves the new file's
// attributes as the system made them, else sets the bits of the mask 0x1127 from it.
WriteOutcome writeFileThroughPartial(const String& path, const void* data, int32_t size,
                                     const FileStamp& stamp, int32_t attributes, VerifyWrite verify);

}  // namespace halvorn
