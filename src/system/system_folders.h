// The system's special folders: each looked up through the shell, then the registry, then a
// fallback that always gives a path (which need not exist).
#pragma once

#include <cstdint>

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

// For tests: which lookups specialFolder may use before its fallback (both by default).
enum FolderSourceBits : uint32_t {
    FolderFallbackOnly = 0x0,
    FolderFromShell = 0x1,
    FolderFromRegistry = 0x2,
};
void setSpecialFolderSources(uint32_t sources);

}  // namespace halvorn
