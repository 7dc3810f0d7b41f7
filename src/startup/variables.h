// The installer variables ("%InstallDir%", "%DesktopDir%" ...) that script paths are written
// against, and the placeholders of language texts ("<product>", "<description>", "<os>").
#pragma once

#include "core/string.h"

namespace halvorn {

struct Session;

// Replaces each installer variable (names matched ignoring case, in table order) by its value as
// it is at this moment, then expands the system's environment variables.
void ExpandVariables(const Session& session, String& text);
// Replaces "<product>", "<description>" and "<os>" (ignoring case).
void ReplacePlaceholders(const Session& session, String& text);

// The table's names in order, for callers that pass the values on (the batch runner).
int variableCount();
const char* variableName(int index);
// The current value of the variable at `index`; "" for an index outside the table.
String variableValue(const Session& session, int index);
// The current value of the variable `name` (ignoring case); "" for a name the table lacks.
String variableValue(const Session& session, const char* name);

}  // namespace halvorn
