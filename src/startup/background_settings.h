// The background window's settings: one record for the run, filled from the setup script by the
// installer and from the product's registration by the uninstaller, read by the window's drawing.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "format/bitmap.h"

namespace halvorn {

struct BackgroundSettings {
    int32_t titleColor = 0xFFFEF7;  // colours are 0x00BBGGRR
    int32_t topColor = -1;
    int32_t bottomColor = -1;
    // Single-colour mode: TopColor only (the installer sets it when the two colours are equal).
    bool monoColor = false;
    Bitmap bitmap;              // empty: none; its transparent index is `BitmapTPI`
    int32_t bitmapSize = 0;     // percent of the window's width and height; 0 draws no bitmap
    int32_t stretchMode = 2;    // StretchMode
    uint8_t titleShadow = 1;    // pixels; 0 for none
    uint8_t titlePosition = 0;  // TextCorner
    bool fullScreen = true;     // maximised over the whole screen instead of the work area
    String titleFont = "Cambria Bold Italic, Times New Roman Bold Italic";
    String taskbarText;
    String displayTitle;
    String defaultTitle;  // the current language's title, drawn when DisplayTitle is blank
    double titleSize = 1.0;
    uint8_t pictureBorder = 1;
    uint8_t subtitlePosition = 0;
    String subtitleText;
    int32_t subtitleColor = 0xFEFCEC;
    double subtitleSize = 1.0;
    String subtitleFont = "Calibri Bold Italic, Verdana Bold Italic, Arial Bold Italic";

    // The title that is drawn.
    const String& shownTitle() const { return displayTitle.isBlank() ? defaultTitle : displayTitle; }
};

}  // namespace halvorn
