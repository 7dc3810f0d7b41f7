// The background window that covers the desktop while the installer (or the uninstaller) runs:
// a vertical gradient or one colour, the publisher's bitmap placed on it, a title and a subtitle.
// Its settings are the session's `background` record; the session owns the window.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "core/string.h"
#include "format/bitmap.h"
#include "platform/canvas.h"
#include "ui/background_rules.h"

namespace halvorn {

struct Session;

// Creates the window over the work area, or maximised over the whole screen with the full-screen
// flag (also when the work area cannot be had), captions it with the taskbar text and shows it in
// front. A window that cannot be made ends the program through the fatal path.
void createBackgroundWindow(Session& session);
// Has the window redrawn (after its title fallback or a setting changed); nothing without one.
void repaintBackground(Session& session);

// The drawing, also used where the wizard's picture and the tests draw.
//
// Fills `area` with the system's vertical gradient, else with bands of its own; false never (the
// bands always work).
void fillVerticalGradient(platform::Canvas& canvas, const Rect& area, uint32_t topColour,
                          uint32_t bottomColour);
void fillBandedGradient(platform::Canvas& canvas, const Rect& area, uint32_t topColour,
                        uint32_t bottomColour);
// Stretches the bitmap over `target` as it is (its transparent index not applied).
void drawBitmap(platform::Canvas& canvas, Bitmap& bitmap, const Rect& target,
                platform::RasterOperation operation = platform::RasterCopy);
// The same with the pixels of its transparent index showing what is behind them.
void drawTransparent(platform::Canvas& canvas, Bitmap& bitmap, const Rect& target);
// The first face of a comma-separated list that the system has, else "Arial"; the answers are
// kept in the session per lower-cased face.
String firstInstalledFont(Session& session, const String& fontList);
// Draws `text` in `corner` of the canvas's client area with the first installed face of `fontList`
// at `points`, shrunk a point at a time until it fits; a black shadow `shadow` pixels to the right
// and below first. Nothing for a blank text or corner None.
void fitAndDrawText(Session& session, platform::Canvas& canvas, const String& text, const String& fontList,
                    double points, uint32_t colour, TextCorner corner, int32_t shadow);

}  // namespace halvorn
