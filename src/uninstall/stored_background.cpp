// The uninstaller's background, as the installation stored it.
#include "uninstall/stored_background.h"

#include "core/path.h"
#include "format/script_settings.h"
#include "platform/window.h"
#include "system/bitmap_file.h"

namespace halvorn {

// Fills the background settings from the product's registration key, with a default for each
// missing value, and then the kept picture if the product flags ask for it. Without that flag the
// function returns early and leaves the picture, stretch mode and bitmap size as the caller passed
// them. The key must still be open, so the call belongs before the driver closes or deletes it.
void readStoredBackground(RegistryKey& key, uint64_t productFlags, const String& uninstallFolder,
                          BackgroundSettings& b) {
    b.displayTitle = key.readText("DisplayTitle", "");
    b.titleSize = key.readDouble("TitleSize", 1.0);
    b.titleColor = key.readInt("TitleColor", static_cast<int32_t>(platform::windowTextColour()));
    b.titleShadow = static_cast<uint8_t>(key.readInt("TitleShadow", 1));
    b.topColor = key.readInt("TopColor", static_cast<int32_t>(platform::windowColour()));
    b.bottomColor = key.readInt("BottomColor", 0);
    b.monoColor = key.readBool("MonoColor", true);
    b.titlePosition = static_cast<uint8_t>(key.readInt("TitlePosition", 0));
    b.titleFont = key.readText("TitleFont", "");
    b.taskbarText = key.readText("TaskbarText", "");
    b.fullScreen = hasFlag(productFlags, ProductFlag::FullScreenBackground);
    if (!hasFlag(productFlags, ProductFlag::KeepBackgroundBitmap)) return;
    // A picture that is missing or fails its checks is not drawn.
    if (loadBitmapFile(b.bitmap, join(uninstallFolder, kBackgroundBitmapFileName)))
        b.bitmap.setTransparentIndex(key.readInt("BitmapTPI", -1));
    // Read even when the picture failed to load.
    b.stretchMode = key.readInt("StretchMode", 0);
    b.bitmapSize = key.readInt("BitmapSize", 0);
}

}  // namespace halvorn
