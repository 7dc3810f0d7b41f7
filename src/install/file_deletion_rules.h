// The decisions of the deletions phase that need no system: the lines of a record's file patterns
// with their folders, and whether a matched file meets a record's date or size condition.
#pragma once

#include <cstdint>
#include <vector>

#include "core/date_time.h"
#include "core/string.h"
#include "format/script_records.h"

namespace halvorn {

// One line of a record's file patterns: absolute patterns whose last component may hold wildcards.
struct DeletionLine {
    std::vector<String> patterns;
    bool recursive = false;  // the line ended in " /s": subfolders at any depth are searched too
};

// Relative patterns are resolved against the line's folder, which is the first pattern's folder
// made absolute against `installDir` (the installation directory when it has none).
std::vector<DeletionLine> deletionLines(const String& fileSpec, const String& installDir);

enum class DeletionVerdict { Delete, Keep, BadDate };
// `condition` is the record's condition (FileDeletionCondition) as a signed byte; values outside
// 1 to 6 delete always. A date condition
// whose `value` holds no valid date gives BadDate (a damaged installer).
DeletionVerdict deletionVerdict(int condition, const String& value, const DateTime& lastWrite, int64_t size);

}  // namespace halvorn
