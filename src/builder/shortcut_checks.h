// Build-time checks of the project's shortcut keys: icons (the installer always shows the first
// icon of a file), names (file names with backslashes for sub-folders), targets that name nothing
// the product installs, and the product's folder on the desktop.
#pragma once

#include <string>
#include <vector>

#include "builder/project.h"
#include "builder/project_reader.h"
#include "builder/toml_context.h"

namespace halvorn::builder {

// The key `key` as an icon file. "file,0" is taken as the file; another index, which the
// installer cannot show, is an error.
void readShortcutIcon(ProjectReader& r, TomlSection& s, const std::string& key, String& icon);

// Where a shortcut name may hold more than a file name: the root shortcut's name has the
// placeholders <product>, <description> and <os> replaced before it is used.
enum class NamePlaceholders { None, Allowed };
// A shortcut name is a file name, with backslashes between sub-folders; anything else is an error.
void checkShortcutName(TomlSection& s, const std::string& key, const String& name,
                       NamePlaceholders placeholders);

// A warning when `target` names no file of the product (by its destination) and holds no
// variable: the link then points to whatever the user's machine has at that path.
void checkShortcutTarget(TomlSection& s, const std::string& key, const String& target,
                         const std::vector<ProductFile>& files, std::vector<std::string>& warnings);

// [wizard] desktop_folder is a folder name below the desktop; desktop_folder_icon needs it and an
// icon file.
void checkDesktopFolder(TomlSection& s, const ScriptSettings& settings);

}  // namespace halvorn::builder
