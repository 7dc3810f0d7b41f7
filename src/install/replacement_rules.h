// The pure side of the replacement rules: comparing file stamps and deciding, from what is known
// about the file at the destination, whether an archive entry is written.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "format/archive.h"
#include "format/script_settings.h"

namespace halvorn {

// Negative, 0 or positive as `a` is earlier than, equal to or later than `b`. A missing date or
// time of day counts as later than any given one.
int compareStamps(const FileStamp& a, const FileStamp& b);
// Month not 0 and hour not negative.
constexpr bool stampHasDateAndTime(const FileStamp& s) {
    return s.month != 0 && s.hour >= 0;
}

// What is known about the file at the destination. The caller fills only what the rules of the
// entry look at (see the predicates below); the rest is never read.
struct ExistingFile {
    bool exists = false;
    bool stampKnown = false;  // the listing gave the last-write stamp
    FileStamp stamp;          // local time
    String version;           // normalized version text, "" without one
};
// The rules of the entry look at the existence of the file.
bool replacementLooksForFile(int32_t flags, int32_t kind);
// ... and, when it exists, at its stamp, and at its version.
bool replacementReadsStamp(int32_t flags, int32_t kind);
bool replacementReadsVersion(int32_t kind, const String& entryVersion);

struct ReplacementOutcome {
    bool write = false;
    // Whether the file existed, as the kind rules found out (false when they did not look).
    bool existed = false;
    // Appended to the operation log after the destination path; null for no line.
    const char* logLine = nullptr;
    // The destination is recorded for the uninstaller although it is not written.
    bool recordForUninstaller = false;
};

ReplacementOutcome decideReplacementByFacts(const ArchiveEntry& entry, const ExistingFile& existing);

// Why a file could not be written.
enum class WriteFailure {
    DataNotWritten,      // its data could not be written at all (a full disk, no rights, ...)
    VerifyMismatch,      // what was read back differs (VerifyWrites)
    DestinationHeld,     // another process holds the file at the destination (sharing or lock)
    DestinationRefused,  // the destination cannot be replaced for another reason (read-only, ...)
};
// Only a file another process holds is left for the next restart to replace, and only one that
// existed before (or any, with option bit 11): a restart helps no other failure, and a run must
// not ask for one (or, automatic, restart) for a full disk.
bool replaceAtRestart(WriteFailure failure, bool existedBefore, bool replaceNewFilesAtRestart);

}  // namespace halvorn
