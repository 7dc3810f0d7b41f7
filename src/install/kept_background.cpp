// The background picture kept for the uninstaller.
#include "install/kept_background.h"

#include "core/path.h"
#include "install/install_run.h"
#include "system/bitmap_file.h"

namespace halvorn {

void keepBackgroundBitmap(InstallRun& run) {
    const Bitmap& bitmap = run.session.background.bitmap;
    if (!run.has(ProductFlag::KeepBackgroundBitmap) || bitmap.empty()) return;
    // dataFolder must be set by now, since the path is built from it.
    const String path = join(run.dataFolder, kBackgroundBitmapFileName);
    // Only a saved picture is listed, so a failed write leaves no entry for the uninstaller.
    if (saveBitmapFile(bitmap, path)) run.uninstallFiles.add(path, UninstallFile);
}

}  // namespace halvorn
