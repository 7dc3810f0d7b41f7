// The project file's record tables: files, deletions, associations, shortcuts, uninstall values,
// windows to close and languages, each read from its own table.
#pragma once

#include <string>
#include <vector>

#include "builder/project.h"
#include "builder/project_reader.h"
#include "builder/toml_context.h"

namespace halvorn::builder {

// Appends the files of one [[files]] entry: one file, or every file its folder or pattern matches.
void readFiles(ProjectReader& r, TomlSection& s, std::vector<ProductFile>& out);
FileDeletion readDeletion(ProjectReader& r, TomlSection& s);
FileAssociation readAssociation(ProjectReader& r, TomlSection& s);
// A [[shortcuts]] record; `files` are the product's files its target is checked against.
ShortcutRecord readShortcut(ProjectReader& r, TomlSection& s, const std::vector<ProductFile>& files,
                            std::vector<std::string>& warnings);
// [root_shortcut] into the records' root shortcut target and name.
void readRootShortcut(ProjectReader& r, TomlSection& s, ScriptRecords& records,
                      const std::vector<ProductFile>& files, std::vector<std::string>& warnings);
UninstallData readUninstallValue(ProjectReader& r, TomlSection& s);
AutoCloseEntry readWindow(ProjectReader& r, TomlSection& s);
ProjectLanguage readLanguage(ProjectReader& r, TomlSection& s);

}  // namespace halvorn::builder
