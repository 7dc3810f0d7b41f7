// The system's list of pending renames in the Windows tests: read whole (its empty items, the
// targets of pending deletions, included) and put back as it was when a test ends, so that nothing
// a test schedules happens at the next start of the test system.
#pragma once

#include <vector>

#include "core/string.h"
#include "operations/pending_operations_rules.h"
#include "system/registry.h"

namespace halvorn::test {

constexpr const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingValue = "PendingFileRenameOperations";

// The list's items; false when the value is missing.
inline bool readPendingRenames(std::vector<String>& items) {
    RegistryKey key;
    RegistryValue value;
    if (key.open(LocalMachine, kSessionManager, RegistryKey::ExistingOnly, RegistryKey::AccessRead) ==
            RegistryKey::OpenFailed ||
        !key.readValue(kPendingValue, value))
        return false;
    items = splitPendingRenames(value.text);
    return true;
}

inline std::vector<String> pendingRenames() {
    std::vector<String> items;
    readPendingRenames(items);
    return items;
}

inline bool writePendingRenames(const std::vector<String>& items) {
    RegistryKey key(Access::Write);
    if (key.open(LocalMachine, kSessionManager) == RegistryKey::OpenFailed) return false;
    return key.writeMultiText(kPendingValue, items);
}

class SavedPendingRenames {
public:
    SavedPendingRenames() { had_ = readPendingRenames(items_); }
    ~SavedPendingRenames() {
        if (had_) {
            writePendingRenames(items_);
            return;
        }
        RegistryKey key(Access::Write);
        if (key.open(LocalMachine, kSessionManager, RegistryKey::ExistingOnly) != RegistryKey::OpenFailed)
            key.deleteValue(kPendingValue);
    }
    SavedPendingRenames(const SavedPendingRenames&) = delete;
    SavedPendingRenames& operator=(const SavedPendingRenames&) = delete;

private:
    bool had_ = false;
    std::vector<String> items_;
};

}  // namespace halvorn::test
