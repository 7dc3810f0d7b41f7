// Bitmaps as files: the background picture the installer keeps for the uninstaller ("Installer
// Background.BMP") and the uninstaller loads again.
#pragma once

#include "core/string.h"
#include "format/bitmap.h"

namespace halvorn {

// A file of the picture the installer keeps for its uninstaller, in the uninstall folder.
constexpr const char* kBackgroundBitmapFileName = "Installer Background.BMP";

// Loads a .bmp file (a name without an extension gets ".bmp"), opened read-only; false (and the
// bitmap empty) when it is missing, too large, or fails the bitmap checks.
bool loadBitmapFile(Bitmap& bitmap, String path);
// Writes the file form (the 14-byte file header, then the bitmap bytes) as one file.
bool saveBitmapFile(const Bitmap& bitmap, const String& path);

}  // namespace halvorn
