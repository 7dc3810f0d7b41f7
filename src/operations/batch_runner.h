// Running a product's batch: "SETUPBAT.BAT" with its preamble in the batch's folder, the command
// interpreter started on it and waited for, the output of a labelled hidden batch captured through
// "hs_batch.log" into the operation log, and both files removed again.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "operations/batch_rules.h"

namespace halvorn {

struct Session;

// The batch file and the capture file, in the batch's folder.
constexpr const char* kBatchFileName = "SETUPBAT.BAT";
constexpr const char* kBatchCaptureFileName = "hs_batch.log";

// COMSPEC expanded, without quotes; "cmd.exe" when it is unset or blank.
String commandInterpreterPath();

// The preamble's values for a batch that runs in `folder`, from the installer variables, the
// program's own path and the special folders as they are now.
BatchValues batchValues(const Session& session, const String& folder);

// Runs `text` as a batch in `folder` (empty: the current folder) and waits for it while the
// program's windows stay responsive. A hidden batch drops its pause lines (so does every batch in
// automatic mode); a hidden batch with a label has its output appended to `operationLog`.
// True when there was nothing to run or the interpreter was started, whatever its exit code;
// false when the batch file could not be written safely or the interpreter could not start.
//
// Neither file is ever opened through something already at its path: a stale plain file is
// deleted first, a folder, link or junction there fails the run, and each file is created new
// with the folder's default security. The batch file stays open for reading only (others may
// only read it) and the capture file without delete sharing until the batch has ended, so
// neither can be exchanged while the interpreter runs.
bool runBatch(const Session& session, const String& folder, bool hidden, const String& text,
              const char* label, String& operationLog);

}  // namespace halvorn
