// Whether an archive entry replaces the file at its destination, and the writer of installed files
// (three attempts, verification, stamp and attributes, replacement at restart for files in use).
#pragma once

#include <cstdint>

#include "format/archive.h"
#include "install/install_run.h"

namespace halvorn {

struct ReplacementDecision {
    bool write = false;
    bool existed = false;  // false also when no rule looked
};

// Appends its log lines to the run's operation log and may record the destination for the
// uninstaller.
ReplacementDecision decideReplacement(InstallRun& run, const ArchiveEntry& entry, const String& dest);

// True when written directly; false otherwise, with `scheduled` true when the file was registered
// for replacement at the next restart. Failure reports go to `sink` (or, when scheduled, to the
// operation log).
bool writeInstalledFile(InstallRun& run, const String& path, const void* data, int32_t size, const FileStamp& stamp,
                        String& sink, int32_t attributes, bool existedBefore, bool& scheduled);

}  // namespace halvorn
