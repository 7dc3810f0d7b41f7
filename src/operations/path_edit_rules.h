// The text side of the PATH line in the boot drive's autoexec.bat: which file, which line, and how
// the file's text changes when the line is added or taken out again.
#pragma once

#include "core/string.h"

namespace halvorn {

enum class PathEditDirection { Add, Remove };

// The drive of "BootDir" (upper-cased) when the value starts with a letter and a colon, else 'C'.
char bootDriveLetter(const String& bootDir);
// "X:\autoexec.bat" on the boot drive.
String startupBatchPath(char driveLetter);
// "PATH=%PATH%;<directory>\r\n": the directory in its short form where the system has one.
String pathLine(const String& directory);

// What adding the line to a file holding `text` appends: nothing when the line is there already
// (in any letter case), else the line, after a line break when the text does not end with one.
String pathAddition(const String& text, const String& line);
// Takes the first occurrence of the line (in any letter case) out of `text`, or, failing that, the
// line without its final line break; false when neither is there.
bool removePathLine(String& text, const String& line);

// The report when the batch file cannot be opened: what the user must change by hand.
String pathEditReport(const String& batchPath, PathEditDirection direction, const String& directory);

}  // namespace halvorn
