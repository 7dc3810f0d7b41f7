// The project file's record tables: files, deletions, associations, shortcuts, uninstall values,
// windows to close and languages, each read from its own table.
#pragma once

#include "builder/project.h"
#include "builder/project_reader.h"
#include "builder/toml_context.h"

namespace halvorn::builder {

ProductFile readFile(ProjectReader& r, TomlSection& s);
FileDeletion readDeletion(ProjectReader& r, TomlSection& s);
FileAssociation readAssociation(ProjectReader& r, TomlSection& s);
ShortcutRecord readShortcut(ProjectReader& r, TomlSection& s);
UninstallData readUninstallValue(ProjectReader& r, TomlSection& s);
AutoCloseEntry readWindow(ProjectReader& r, TomlSection& s);
ProjectLanguage readLanguage(ProjectReader& r, TomlSection& s);

}  // namespace halvorn::builder
