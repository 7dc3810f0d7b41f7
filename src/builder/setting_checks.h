// Warnings for settings that cannot do what they say as written: they build, but the publisher
// should look at them.
#pragma once

#include <string>
#include <vector>

#include "builder/project.h"
#include "builder/toml_context.h"

namespace halvorn::builder {

// [finish] open_file, run_program and open_item that point into the installation folder
// ("%InstallDir%\...") at a file the product does not install, or name a relative path that has
// no folder to be relative to.
void checkFinishActions(TomlSection& finish, const ScriptSettings& settings,
                        const std::vector<ProductFile>& files, std::vector<std::string>& warnings);

}  // namespace halvorn::builder
