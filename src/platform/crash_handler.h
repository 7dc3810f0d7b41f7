// The process's handler of unhandled processor exceptions.
#pragma once

#include "core/crash_report.h"

namespace halvorn::platform {

// Receives the crash record and the context last set, and returns the exception-filter verdict
// (0: let the system handle it).
using CrashCallback = long (*)(const CrashRecord& record, void* context);

// Remembers the callback and makes the crash handler the process's top-level exception filter;
// the context is null until setCrashContext names one.
void installCrashHandler(CrashCallback callback);
// The pointer the callback receives from now on (null: none).
void setCrashContext(void* context);

// The loaded modules of this process; false when no list could be made.
bool listModules(std::vector<ProcessModule>& out);

// Gathers the environment of a crash (modules, thread ids, system, locale, call stack from the
// record's registers) and writes the report.
void writeCrashReport(const CrashRecord& record, WriteStream& out);

}  // namespace halvorn::platform
