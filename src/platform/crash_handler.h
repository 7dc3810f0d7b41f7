// The process's handler of unhandled processor exceptions.
#pragma once

#include "core/crash_report.h"

namespace halvorn::platform {

// Receives the crash record and returns the exception-filter verdict (0: let the system handle it).
using CrashCallback = long (*)(const CrashRecord& record);

// Remembers the callback and makes the crash handler the process's top-level exception filter.
void installCrashHandler(CrashCallback callback);

// The loaded modules of this process; false when no list could be made.
bool listModules(std::vector<ProcessModule>& out);

// Gathers the environment of a crash (modules, thread ids, system, locale, call stack from the
// record's registers) and writes the report.
void writeCrashReport(const CrashRecord& record, WriteStream& out);

}  // namespace halvorn::platform
