// Asking the product's own windows to close before its files are replaced or removed.
#pragma once

#include <cstdint>
#include <vector>

#include "format/script_records.h"

namespace halvorn {

// Brings every top-level window that an entry marked `when` names to the front and asks it to
// close; each window at most once, by the first entry that matches it. Nothing waits for them.
void closeProductWindows(const std::vector<AutoCloseEntry>& entries, WindowCloseTime when);

}  // namespace halvorn
