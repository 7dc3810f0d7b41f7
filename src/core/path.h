// Path-name operations that need no system call: splitting, joining, checking and resolving paths
// with backslash separators, drive-letter (C:\...) and UNC (\\server\share\...) forms alike.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn {

// Modes of isValidPath.
enum PathCheckMode : uint32_t {
    PathAllowStar = 0x1,       // the asterisk is allowed
    PathAllowWildcards = 0x2,  // the asterisk and the question mark are allowed
    PathTrimFirst = 0x4,
};

// The last backslash before the first semicolon outside double quotes; else the first colon; -1.
int32_t separatorPosition(const String& path);
// The text before the separator; a drive root keeps its backslash (C:\x gives C:\) and a
// drive-relative name its colon (C:x gives C:). "" without a separator.
String directoryPart(const String& path);
String fileNamePart(const String& path);
// The text after the last point of the file name; "" when none.
String extension(const String& path);
// "X:" or "X:\" for a drive path, "" otherwise.
String drivePart(const String& path);
// The drive letter in upper case, or 0.
char driveLetter(const String& path);

String join(const String& folder, const String& name);
String join3(const String& a, const String& b, const String& c);

String changeExtension(const String& path, const String& ext);
String addExtension(const String& path, const String& ext);
bool hasExtension(const String& path, const char* ext);
// Cut at the last point of the whole text; without one, `ext` is empty.
void splitExtension(const String& path, String& base, String& ext);
bool splitLastComponent(const String& path, String& parent, String& last);

// Removes the last component, keeping the root (\\server, \ or X:\); false when nothing is left
// to remove.
bool parentFolder(String& path);
// The text up to the last backslash (that backslash dropped); "" without one.
String withoutLastComponent(const String& path);

bool isAbsolutePath(const String& path);
bool isValidPath(const String& path, uint32_t mode = 0);
// Equal ignoring case once trailing backslashes are gone.
bool samePath(const String& a, const String& b);

// Makes `path` relative to `base` when it lies below it.
bool makeRelative(String& path, const String& base);
// Makes a relative `path` absolute against the folder `base`; true when `path` changed.
bool resolveRelative(String& path, const String& base);

}  // namespace halvorn
