// The geometry and colours of the background window, decided without a screen: where the bitmap
// goes for each stretch mode, the bands of the gradient when the system cannot draw one, the size
// a title shrinks to and where its lines stand in each corner, the font faces of a list.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/rect.h"
#include "core/string.h"

namespace halvorn {

// `StretchMode`: how the bitmap is placed. Any other value stretches like 0.
enum class StretchMode : int32_t { Stretch = 0, Fit = 1, WholeMultiples = 2, Tile = 3 };

// `TitlePosition` and `SubtitlePosition`: the corner of a text; None draws nothing.
enum class TextCorner : uint8_t {
    None = 0,
    LeftTop = 1,
    CentreTop = 2,
    RightTop = 3,
    LeftBottom = 4,
    CentreBottom = 5,
    RightBottom = 6,
};

// Where the bitmap is drawn: one rectangle, or tiles of its natural size from the top-left corner.
struct BitmapPlacement {
    bool draw = false;  // false: no bitmap (no width, or a size share of 0)
    bool tiled = false;
    Rect area;                      // the target rectangle unless tiled
    int32_t columns = 0, rows = 0;  // tiles
};
BitmapPlacement placeBitmap(const Rect& client, int32_t bitmapWidth, int32_t bitmapHeight,
                            int32_t sizePercent, int32_t stretchMode);

// The banded gradient drawn when the system's gradient fill is missing: bands of 1 to 3 pixels
// (height / 224), band k has the top colour minus the first k steps, the last one the bottom colour.
struct GradientBand {
    int32_t top = 0;
    int32_t height = 0;
    uint32_t colour = 0;  // 0x00BBGGRR
};
std::vector<GradientBand> gradientBands(const Rect& area, uint32_t topColour, uint32_t bottomColour);

// The cell height in pixels of a font of `points` at `dotsPerInch`.
int32_t fontPixelHeight(int32_t dotsPerInch, double points);

// The width and height of a text at one size: the widest line and the sum of the line heights.
struct TextExtent {
    int32_t width = 0;
    int32_t height = 0;
};
// The size a text is drawn at: from `startPoints` down by one point while it is above 6 points
// and the measured width plus shadow plus 2 does not stay left of `clientRight`.
double fitPointSize(double startPoints, int32_t clientRight, int32_t shadow,
                    const std::function<TextExtent(double points)>& measure);

// The top-left pixel of each line of a text in `corner`, lines `lineHeight` apart.
struct TextPoint {
    int32_t x = 0;
    int32_t y = 0;
};
std::vector<TextPoint> placeTextLines(const std::vector<int32_t>& lineWidths, int32_t lineHeight,
                                      int32_t textHeight, const Rect& client, TextCorner corner,
                                      int32_t shadow);

// The lines of a text, split at carriage returns and line feeds (a pair counts once).
std::vector<String> textLines(const String& text);

// The faces of a comma-separated font list, trimmed, empty entries left out.
std::vector<String> fontFaces(const String& list);

}  // namespace halvorn
