// The background window's geometry and colours.
#include "ui/background_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace halvorn {
namespace {

constexpr double kSmallestMeasuredPoints = 6.0;
constexpr int32_t kTextMargin = 2;
// The gradient's bands: one pixel per 224 of height, between 1 and 3.
constexpr int32_t kBandDivisor = 224;
constexpr int32_t kWidestBand = 3;

// Centres `size` pixels between `first` and `last` (both inside).
int32_t centred(int32_t first, int32_t last, int32_t size) {
    // `last` is the last pixel inside, hence the + 1: 100 pixels in 0 to 639 start at (0 + 639 -
    // 100 + 1) / 2 = 270, which leaves 270 on both sides.
    return (first + last - size + 1) / 2;
}

// Shrinks `area` to the bitmap's aspect ratio, centred.
Rect fitInside(const Rect& area, int32_t bw, int32_t bh) {
    const int64_t aw = area.width(), ah = area.height();
    int64_t w = aw, h = ah;
    // When the height has more room than the width, the width is the limit. An 800 x 600 area and
    // a 400 x 200 bitmap compare 3 with 2, so the width stays 800 and the height becomes 200 * 800
    // / 400 = 400. The products are 64-bit so that large sizes do not overflow.
    if (static_cast<double>(ah) / bh > static_cast<double>(aw) / bw)
        h = int64_t{bh} * aw / bw;
    else
        w = int64_t{bw} * ah / bh;
    const auto w32 = static_cast<int32_t>(w), h32 = static_cast<int32_t>(h);
    return rectOfSize(centred(area.left, area.right, w32), centred(area.top, area.bottom, h32), w32, h32);
}

// Colours are 0x00BBGGRR, so shifts of 0, 8 and 16 pick red, green and blue.
uint8_t channel(uint32_t colour, int shift) {
    return static_cast<uint8_t>((colour >> shift) & 0xFF);
}

}  // namespace

BitmapPlacement placeBitmap(const Rect& client, int32_t bw, int32_t bh, int32_t sizePercent,
                            int32_t stretchMode) {
    BitmapPlacement p;
    if (bw <= 0 || bh <= 0 || sizePercent <= 0) return p;
    p.draw = true;
    const int32_t cw = client.width(), ch = client.height();
    if (stretchMode == static_cast<int32_t>(StretchMode::Tile)) {
        p.tiled = true;
        // Rounded up so that the tiles reach the far edges: 1000 pixels with tiles of 300 take 4
        // columns, the last running past the edge. The size share has no effect on tiles beyond
        // having to be positive.
        p.columns = (cw + bw - 1) / bw;
        p.rows = (ch + bh - 1) / bh;
        return p;
    }
    const auto w = static_cast<int32_t>(std::lround(static_cast<double>(cw) * sizePercent / 100.0));
    const auto h = static_cast<int32_t>(std::lround(static_cast<double>(ch) * sizePercent / 100.0));
    const Rect area =
        rectOfSize((client.right + client.left - w) / 2, (client.bottom + client.top - h) / 2, w, h);
    p.area = area;
    // A small share of a small window can round to 0; stopping here also keeps empty areas away
    // from the fitting below.
    if (w <= 0 || h <= 0) {
        p.draw = false;
        return p;
    }
    if (stretchMode == static_cast<int32_t>(StretchMode::Fit)) {
        p.area = fitInside(area, bw, bh);
    } else if (stretchMode == static_cast<int32_t>(StretchMode::WholeMultiples)) {
        // The largest whole factor that fits both ways: a 300 x 200 bitmap in 1000 x 700 gives
        // min(3, 3) = 3, so 900 x 600. A bitmap larger than the area gives 0 and is shrunk to fit
        // instead.
        const int32_t f = std::min(area.width() / bw, area.height() / bh);
        if (f >= 1)
            p.area = rectOfSize(centred(area.left, area.right, bw * f),
                                centred(area.top, area.bottom, bh * f), bw * f, bh * f);
        else
            p.area = fitInside(area, bw, bh);
    }
    return p;
}

std::vector<GradientBand> gradientBands(const Rect& area, uint32_t topColour, uint32_t bottomColour) {
    std::vector<GradientBand> bands;
    const int32_t height = area.height();
    if (height <= 0) return bands;
    // A height of 600 gives 600 / 224 = 2 pixels and 300 bands; 1080 gives 4, cut to 3, and 360
    // bands; below 224 the 0 is raised to 1.
    const int32_t bandHeight = std::clamp(height / kBandDivisor, 1, kWidestBand);
    const int32_t count = (height + bandHeight - 1) / bandHeight;
    // Per channel: the whole step, and the remainder spread evenly over the bands.
    int32_t value[3], step[3], rest[3], carry[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        value[c] = channel(topColour, 8 * c);
        // Top minus bottom, so the steps are subtracted. Division truncates towards zero, which
        // gives step and rest the sign of the difference.
        const int32_t diff = value[c] - channel(bottomColour, 8 * c);
        step[c] = diff / count;
        rest[c] = diff % count;
    }
    bands.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        uint32_t colour = 0;
        for (int c = 0; c < 3; ++c) {
            value[c] -= step[c];
            // Each time the carried remainders fill a whole `count`, one extra unit is taken off.
            // With a difference of 10 over 4 bands, step and rest are both 2, and the bands lie 2,
            // 5, 7 and 10 below the top colour, so the last one hits the bottom colour exactly.
            carry[c] += std::abs(rest[c]);
            if (carry[c] >= count) {
                carry[c] -= count;
                value[c] -= rest[c] > 0 ? 1 : -1;
            }
            colour |= static_cast<uint32_t>(value[c] & 0xFF) << (8 * c);
        }
        const int32_t top = area.top + k * bandHeight;
        // The last band is cut at the area's inclusive bottom: a height of 601 in bands of 2 ends
        // with a band of 1 pixel.
        bands.push_back({top, std::min(bandHeight, area.bottom - top + 1), colour});
    }
    return bands;
}

int32_t fontPixelHeight(int32_t dotsPerInch, double points) {
    // The fraction is cut off: 26 points at 96 dpi are 34.67, so 34 pixels.
    return static_cast<int32_t>(dotsPerInch * points / 72.0);
}

double fitPointSize(double startPoints, int32_t clientRight, int32_t shadow,
                    const std::function<TextExtent(double points)>& measure) {
    double points = startPoints;
    // The size returned may not have been measured: when 7 points is still too wide, 6 is returned
    // untested. A start of 6 or less comes back without any measuring.
    while (points > kSmallestMeasuredPoints) {
        if (measure(points).width + shadow + kTextMargin < clientRight) break;
        points -= 1.0;
    }
    return points;
}

std::vector<TextPoint> placeTextLines(const std::vector<int32_t>& lineWidths, int32_t lineHeight,
                                      int32_t textHeight, const Rect& client, TextCorner corner,
                                      int32_t shadow) {
    std::vector<TextPoint> points;
    // The corner may come from a cast setting, so values outside the enumeration are possible;
    // they get no points, and so no text.
    if (corner == TextCorner::None ||
        static_cast<uint8_t>(corner) > static_cast<uint8_t>(TextCorner::RightBottom))
        return points;
    const int32_t available = client.right - 2 * (shadow + kTextMargin);
    const auto code = static_cast<int>(corner);
    // The codes run left, centre, right, first along the top and then the bottom: 5 gives (5 - 1)
    // % 3 = 1, centre, and being above 3 it is counted up from the bottom edge.
    const int column = (code - 1) % 3;  // 0 left, 1 centre, 2 right
    int32_t y = code <= 3 ? 1 : client.bottom - textHeight - shadow - 1;
    for (int32_t width : lineWidths) {
        const int32_t x = column == 0 ? 0 : column == 1 ? (available - width) / 2 : available - width;
        points.push_back({x + kTextMargin, y});
        y += lineHeight;
    }
    return points;
}

std::vector<String> textLines(const String& text) {
    std::vector<String> lines;
    int32_t start = 0;
    // Runs one past the last character so that the final line is added too. "a\r\nb" gives "a" and
    // "b"; an empty text gives one empty line, and a line break at the end adds an empty last
    // line.
    for (int32_t i = 0; i <= text.length(); ++i) {
        if (i < text.length() && text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (i < text.length() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

std::vector<String> fontFaces(const String& list) {
    std::vector<String> faces;
    for (String face : list.split(",", String::SplitKeepEmpty)) {
        face.trim();
        if (!face.empty()) faces.push_back(face);
    }
    return faces;
}

}  // namespace halvorn
