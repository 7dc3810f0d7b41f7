// The background window: its creation and its drawing.
#include "ui/background_window.h"

#include <algorithm>
#include <vector>

#include "core/fatal.h"
#include "platform/window.h"
#include "startup/session.h"

namespace halvorn {
namespace {

constexpr const char* kBackgroundClass = "VOV Window Class";
constexpr double kTitlePoints = 26.0;
constexpr double kSubtitlePoints = 16.0;
constexpr const char* kFallbackFace = "Arial";
// At most this many characters of a line are drawn.
constexpr int32_t kLongestDrawnLine = 8192;
constexpr uint32_t kBlack = 0;

void eraseBackground(void* context, platform::Canvas& canvas) {
    // The context is the Session that createBackgroundWindow put into the painter. Settings are
    // read anew at each drawing, so a change shows after repaintBackground.
    BackgroundSettings& b = static_cast<Session*>(context)->background;
    const Rect client = canvas.client();
    if (b.monoColor)
        canvas.fillSolid(client, static_cast<uint32_t>(b.topColor));
    else
        fillVerticalGradient(canvas, client, static_cast<uint32_t>(b.topColor),
                             static_cast<uint32_t>(b.bottomColor));
    Bitmap& bitmap = b.bitmap;
    const BitmapPlacement place =
        placeBitmap(client, bitmap.width(), bitmap.height(), b.bitmapSize, b.stretchMode);
    // A bitmap without width or height, or a size share of 0, ends here with just the fill drawn.
    if (!place.draw) return;
    if (!place.tiled) {
        drawTransparent(canvas, bitmap, place.area);
        return;
    }
    // Tiles are copied as they are, from the top-left corner.
    for (int32_t row = 0; row < place.rows; ++row)
        for (int32_t column = 0; column < place.columns; ++column)
            drawBitmap(canvas, bitmap,
                       rectOfSize(client.left + column * bitmap.width(), client.top + row * bitmap.height(),
                                  bitmap.width(), bitmap.height()));
}

void paintTitles(void* context, platform::Canvas& canvas) {
    Session& session = *static_cast<Session*>(context);
    const BackgroundSettings& b = session.background;
    // titleSize scales the size at which fitting starts: 2 starts at 52 points, and the text may
    // still shrink from there to fit the window.
    fitAndDrawText(session, canvas, b.shownTitle(), b.titleFont, kTitlePoints * b.titleSize,
                   static_cast<uint32_t>(b.titleColor), static_cast<TextCorner>(b.titlePosition),
                   b.titleShadow);
    fitAndDrawText(session, canvas, b.subtitleText, b.subtitleFont, kSubtitlePoints * b.subtitleSize,
                   static_cast<uint32_t>(b.subtitleColor), static_cast<TextCorner>(b.subtitlePosition), 0);
}

// The lines of a text as they are measured and drawn.
struct MeasuredText {
    std::vector<String> lines;
    // In the order of `lines`; placeTextLines turns each width into the point at the same index.
    std::vector<int32_t> widths;
    int32_t lineHeight = 0;
    TextExtent extent;
};

// Measures with the font currently selected in the canvas. It runs once for each size tried, so
// earlier results are cleared first. lineHeight ends up as the last line's height, which serves
// for all lines because they share one font.
void measure(platform::Canvas& canvas, MeasuredText& text) {
    text.widths.clear();
    text.extent = TextExtent();
    for (const String& line : text.lines) {
        // The same cut as in drawing, so the width used for placing a line is that of the
        // characters drawn.
        const platform::TextSize size =
            canvas.measureLine(line.data(), std::min(line.length(), kLongestDrawnLine));
        text.widths.push_back(size.width);
        text.extent.width = std::max(text.extent.width, size.width);
        text.extent.height += size.height;
        text.lineHeight = size.height;
    }
}

}  // namespace

void createBackgroundWindow(Session& session) {
    BackgroundSettings& b = session.background;
    Rect area;
    // The work area is asked for only when the window is not full screen. If that fails, the
    // setting itself is changed, because it also decides below whether the window is shown
    // maximised.
    if (!b.fullScreen && !platform::workArea(area)) b.fullScreen = true;
    // The maximised window covers the screen; it starts there too, since a system that keeps the
    // size a popup was created with (Wine without a window manager) would leave it empty.
    if (b.fullScreen) area = rectOfSize(0, 0, platform::screenWidth(), platform::screenHeight());
    // The painter keeps a bare pointer to the session, so the session must stay in place for as
    // long as the window can be painted.
    const platform::WindowPainter painter{&eraseBackground, &paintTitles, &session};
    session.backgroundWindow = platform::createPaintedPopup(kBackgroundClass, area, nullptr, painter);
    if (!session.backgroundWindow)
        fatalText("Failed to create the installer's window.  Please reboot your machine and try again.");
    platform::setWindowText(session.backgroundWindow.get(), b.taskbarText.c_str());
    platform::presentWindow(session.backgroundWindow.get(),
                            b.fullScreen ? platform::ShowAs::Maximized : platform::ShowAs::Normal);
}

void repaintBackground(Session& session) {
    platform::invalidateWindow(session.backgroundWindow.get());
}

void fillVerticalGradient(platform::Canvas& canvas, const Rect& area, uint32_t topColour,
                          uint32_t bottomColour) {
    // The bands are drawn only when fillGradient reports that it could not do the job.
    if (!canvas.fillGradient(area, topColour, bottomColour))
        fillBandedGradient(canvas, area, topColour, bottomColour);
}

void fillBandedGradient(platform::Canvas& canvas, const Rect& area, uint32_t topColour,
                        uint32_t bottomColour) {
    for (const GradientBand& band : gradientBands(area, topColour, bottomColour))
        canvas.fillSolid(rectOfSize(area.left, band.top, area.width(), band.height), band.colour);
}

void drawBitmap(platform::Canvas& canvas, Bitmap& bitmap, const Rect& target,
                platform::RasterOperation operation) {
    if (bitmap.empty()) return;
    canvas.stretchBitmap(target, bitmap.width(), bitmap.height(), bitmap.drawingHeader().data(),
                         bitmap.drawingPixels(), operation);
}

void drawTransparent(platform::Canvas& canvas, Bitmap& bitmap, const Rect& target) {
    if (bitmap.empty()) return;
    // A negative index means that no colour is transparent, so one plain copy replaces the two
    // masked steps.
    if (bitmap.transparentIndex() < 0) {
        drawBitmap(canvas, bitmap, target);
        return;
    }
    // The mask clears what the picture covers and keeps what shows through; the picture, black
    // where it is transparent, is then added.
    canvas.stretchBitmap(target, bitmap.width(), bitmap.height(), bitmap.maskHeader().data(),
                         bitmap.maskRows().data(), platform::RasterAnd);
    // Must follow the AND. Where the picture is opaque, the mask has turned the background to 0
    // and OR puts in the picture's colour; where it is transparent, the background is still there
    // and OR with black leaves it alone. In the other order the mask would wipe out the picture.
    canvas.stretchBitmap(target, bitmap.width(), bitmap.height(), bitmap.transparentHeader().data(),
                         bitmap.transparentPixels(), platform::RasterOr);
}

String firstInstalledFont(Session& session, const String& fontList) {
    // The answers are kept in the session because this runs at every painting of a text; each face
    // is looked up in the system once. Lower-case keys let "Arial" and "ARIAL" share one entry.
    auto& answers = session.ui.installedFaces;
    for (const String& face : fontFaces(fontList)) {
        String key = face;
        key.toLower();
        auto known =
            std::find_if(answers.begin(), answers.end(), [&key](const auto& a) { return a.first == key; });
        if (known == answers.end()) {
            answers.emplace_back(key, platform::fontInstalled(face.c_str()));
            // Adding an entry may move the vector's storage and invalidates the old end iterator,
            // so `known` is taken again.
            known = answers.end() - 1;
        }
        if (known->second) return face;
    }
    // Returned without asking whether it is installed, so the caller has a face name to work with
    // even for an empty list.
    return String(kFallbackFace);
}

void fitAndDrawText(Session& session, platform::Canvas& canvas, const String& text, const String& fontList,
                    double points, uint32_t colour, TextCorner corner, int32_t shadow) {
    if (text.isBlank() || corner == TextCorner::None) return;
    const String face = firstInstalledFont(session, fontList);
    const int32_t dpi = canvas.verticalDotsPerInch();
    MeasuredText shown;
    shown.lines = textLines(text);
    // The font in use is deselected before it goes (the guard ends first).
    platform::UniqueGdiObject font;
    struct FontGuard {
        platform::Canvas& canvas;
        ~FontGuard() { canvas.restoreFont(); }
    } guard{canvas};
    // Does two jobs: it selects a font of the given size and returns the extent measured with it.
    // It captures by reference, so the copy held by fitPointSize's std::function works on the same
    // `font` and `shown`.
    auto useSize = [&](double size) {
        platform::UniqueGdiObject next = platform::createFont(face.c_str(), fontPixelHeight(dpi, size));
        canvas.selectFont(next.get());
        // The assignment deletes the previous font, which GDI allows only once it is no longer
        // selected; that is why the new one is selected first.
        font = std::move(next);
        measure(canvas, shown);
        return shown.extent;
    };
    const Rect client = canvas.client();
    // The outer call is needed because the last size tried can be one point above the size
    // returned. It leaves the selected font and the widths in `shown` matching the size that is
    // drawn.
    useSize(fitPointSize(points, client.right, shadow, useSize));
    const std::vector<TextPoint> at =
        placeTextLines(shown.widths, shown.lineHeight, shown.extent.height, client, corner, shadow);
    // With a shadow, pass 0 draws all lines in black, moved right and down by `shadow` when it is
    // positive, and pass 1 draws the text over them, so no line's shadow covers another line's
    // text. Without one, only pass 1 runs.
    for (int pass = shadow != 0 ? 0 : 1; pass < 2; ++pass) {
        const int32_t offset = pass == 0 ? shadow : 0;
        // Bounded by the points, not the lines: a corner value out of range yields no points, and
        // nothing is drawn.
        for (size_t i = 0; i < at.size(); ++i)
            canvas.drawLine(at[i].x + offset, at[i].y + offset, shown.lines[i].data(),
                            std::min(shown.lines[i].length(), kLongestDrawnLine),
                            pass == 0 ? kBlack : colour);
    }
}

}  // namespace halvorn
