// The installer variables ("%InstallDir%", "%DesktopDir%" ...) that script paths are written
// against, and the placeholders of language texts ("<product>", "<description>", "<os>").
#pragma once

#include "core/string.h"

namespace halvorn {

// Replaces each installer variable (names matched ignoring case, in table order) by its value as
// it is at this moment, then expands the system's environment variables.
void ExpandVariables(String& text);
// Replaces "<product>", "<description>" and "<os>" (ignoring case).
void ReplacePlaceholders(String& text);

// Values that the setup script supplies once it is read.
void setSharedPathVariable(const String& sharedPath);  // SharedPath after its processing
void setDisplayVersionVariable(const String& displayVersion);
void setUninstallSubdirVariable(const String& uninstallSubdir);
void setProductDescriptionVariable(const String& description);

// The table's names in order, for callers that pass the values on (the batch runner).
int variableCount();
const char* variableName(int index);
// The current value of the variable at `index`.
String variableValue(int index);

}  // namespace halvorn
