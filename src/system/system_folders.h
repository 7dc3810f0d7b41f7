// The system's special folders: each looked up through the shell, then the registry, then a
// fallback that always gives a path (which need not exist).
#pragma once

#include "core/string.h"

namespace halvorn {

enum class SpecialFolder {
    Desktop,
    Documents,
    Favorites,
    Fonts,
    StartMenu,
    Programs,
    Startup,
    AppData,
    CommonDesktop,
    CommonDocuments,
    CommonFavorites,
    CommonStartMenu,
    CommonPrograms,
    CommonStartup,
    CommonAppData,
    ProgramFiles,
    CommonFiles,
    Media,
    DevicePath,  // the device (INF) path
    WebRoot,     // the web server's root folder
    SystemDir,
};

// Without a trailing backslash, except a bare drive root.
String specialFolder(SpecialFolder kind);
// The boot drive's letter in upper case; 'C' when the system does not say.
char bootDriveLetter();

// For tests: which lookups specialFolder may use (both on by default).
void setSpecialFolderSources(bool useShell, bool useRegistry);

}  // namespace halvorn
