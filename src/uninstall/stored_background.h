// The background window of the uninstaller: the presentation the installation stored in the
// product's registration, and the picture it kept.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "startup/background_settings.h"
#include "system/registry.h"

namespace halvorn {

// Reads the stored values (each missing one with the uninstaller's default: the system's colours
// for title and top, black at the bottom, one colour), and with option bit 15 the kept picture
// "Installer Background.BMP" of `uninstallFolder` with its placement values.
void readStoredBackground(RegistryKey& key, uint64_t productFlags, const String& uninstallFolder,
                          BackgroundSettings& background);

}  // namespace halvorn
