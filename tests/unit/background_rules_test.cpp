// The background window's decisions: where the bitmap goes in each stretch mode, the bands of the
// gradient fallback, the size a title shrinks to, where its lines stand, and the small window
// decisions (centring, the folder browser's flags).
#include <gtest/gtest.h>

#include <vector>

#include "ui/background_rules.h"
#include "ui/window_rules.h"

namespace halvorn {
namespace {

TEST(BitmapPlacementTest, EachStretchModePlacesTheBitmap) {
    // A 650 x 420 client area at (0, 0): right 649, bottom 419.
    const Rect client = rectOfSize(0, 0, 650, 420);
    struct Case {
        const char* name;
        int32_t bw, bh, size, mode;
        Rect expected;
    };
    const Case cases[] = {
        {"stretch over the whole area", 200, 100, 100, 0, client},
        {"stretch over half the area, centred", 200, 100, 50, 0, rectOfSize(162, 104, 325, 210)},
        {"an unknown mode stretches", 200, 100, 100, 7, client},
        // Fit: 650/200 < 420/100, so the width stays and the height follows the aspect ratio.
        {"fit keeps the aspect ratio", 200, 100, 100, 1, rectOfSize(0, 47, 650, 325)},
        {"fit of a tall bitmap", 100, 400, 100, 1, rectOfSize(272, 0, 105, 420)},
        {"whole multiples: 3 times 200 x 100", 200, 100, 100, 2, rectOfSize(25, 60, 600, 300)},
        // 700 x 100 does not fit once: fitting instead gives 650 x 92.
        {"a bitmap larger than the area falls back to fitting", 700, 100, 100, 2,
         rectOfSize(0, 164, 650, 92)},
        {"a bitmap larger than the window, stretched down", 2000, 1000, 100, 0, client},
        {"whole multiples in half the area", 100, 100, 50, 2, rectOfSize(224, 109, 200, 200)},
    };
    for (const Case& c : cases) {
        const BitmapPlacement p = placeBitmap(client, c.bw, c.bh, c.size, c.mode);
        EXPECT_TRUE(p.draw) << c.name;
        EXPECT_FALSE(p.tiled) << c.name;
        EXPECT_EQ(p.area, c.expected) << c.name << ": " << p.area.left << "," << p.area.top << " "
                                      << p.area.width() << "x" << p.area.height();
    }
}

TEST(BitmapPlacementTest, TilesCoverTheWindowAndNothingIsDrawnWithoutSizeOrWidth) {
    const Rect client = rectOfSize(0, 0, 1280, 1024);
    // Mode 3 ignores the size share (other than 0): ceil(1280/100) x ceil(1024/300) tiles.
    const BitmapPlacement tiles = placeBitmap(client, 100, 300, 10, 3);
    EXPECT_TRUE(tiles.draw && tiles.tiled);
    EXPECT_EQ(tiles.columns, 13);
    EXPECT_EQ(tiles.rows, 4);
    const BitmapPlacement exact = placeBitmap(client, 128, 1024, 100, 3);
    EXPECT_EQ(exact.columns, 10);
    EXPECT_EQ(exact.rows, 1);
    EXPECT_FALSE(placeBitmap(client, 100, 100, 0, 3).draw);
    EXPECT_FALSE(placeBitmap(client, 0, 0, 100, 0).draw);
    EXPECT_FALSE(placeBitmap(rectOfSize(0, 0, 1, 1), 10, 10, 1, 0).draw) << "a share that rounds to 0 pixels";
}

TEST(GradientBandsTest, BandsStepFromTheTopColourToExactlyTheBottomColour) {
    struct Case {
        int32_t height;
        int32_t bandHeight;
        size_t bands;
    };
    for (const Case c : {Case{600, 2, 300}, Case{100, 1, 100}, Case{1024, 3, 342}, Case{1, 1, 1}}) {
        const uint32_t top = 0x00FF8020, bottom = 0x000010E0;
        const std::vector<GradientBand> bands = gradientBands(rectOfSize(0, 10, 5, c.height), top, bottom);
        ASSERT_EQ(bands.size(), c.bands) << c.height;
        EXPECT_EQ(bands.front().top, 10);
        EXPECT_EQ(bands.front().height, c.bandHeight) << c.height;
        EXPECT_EQ(bands.back().colour, bottom) << c.height;
        int32_t covered = 0;
        for (const GradientBand& b : bands) covered += b.height;
        EXPECT_EQ(covered, c.height);
        // Each channel moves monotonically, never by more than one step plus one.
        for (size_t k = 1; k < bands.size(); ++k)
            for (int shift : {0, 8, 16}) {
                const int before = static_cast<int>((bands[k - 1].colour >> shift) & 0xFF);
                const int now = static_cast<int>((bands[k].colour >> shift) & 0xFF);
                const int total =
                    static_cast<int>((top >> shift) & 0xFF) - static_cast<int>((bottom >> shift) & 0xFF);
                EXPECT_LE(std::abs(before - now), std::abs(total) / static_cast<int>(bands.size()) + 1);
                EXPECT_GE((before - now) * (total >= 0 ? 1 : -1), 0);
            }
    }
    // 300 bands from 255 to 0 in red: whole steps of 0, the remainder spread one at a time as it
    // accumulates, so the first band keeps 255 and the second has 254.
    const std::vector<GradientBand> red = gradientBands(rectOfSize(0, 0, 1, 600), 0x0000FF, 0);
    EXPECT_EQ(red[0].colour, 0xFFu);
    EXPECT_EQ(red[1].colour, 0xFEu);
    EXPECT_EQ(red.back().colour, 0u);
}

TEST(TextFitTest, ShrinksAPointAtATimeUntilTheTextFits) {
    // A text 20 pixels wide per point; the client's right edge at 400 with a shadow of 3.
    auto widthPerPoint = [](double points) { return TextExtent{static_cast<int32_t>(20 * points), 30}; };
    EXPECT_EQ(fitPointSize(26, 400, 3, widthPerPoint), 19);  // 19 * 20 + 5 = 385 < 400
    EXPECT_EQ(fitPointSize(10, 400, 3, widthPerPoint), 10);  // fits at once
    // Never measured at 6 points or less: a text that never fits ends at 6.
    auto huge = [](double) { return TextExtent{100000, 30}; };
    EXPECT_EQ(fitPointSize(26, 400, 0, huge), 6);
    EXPECT_EQ(fitPointSize(6.5, 400, 0, huge), 5.5);
    int measured = 0;
    fitPointSize(4, 400, 0, [&measured](double) {
        ++measured;
        return TextExtent{100000, 30};
    });
    EXPECT_EQ(measured, 0);
    // Exactly at the edge does not fit: width + shadow + 2 must stay left of it.
    EXPECT_EQ(fitPointSize(20, 402, 0, widthPerPoint), 19);
    EXPECT_EQ(fontPixelHeight(96, 26), 34);
    EXPECT_EQ(fontPixelHeight(120, 26), 43);
}

TEST(TextPlacementTest, EachCornerPlacesTheLines) {
    // Client 0..799 x 0..599; two lines 100 and 60 wide, 20 high; shadow 2: available 800-1-8.
    const Rect client = rectOfSize(0, 0, 800, 600);
    const std::vector<int32_t> widths = {100, 60};
    struct Case {
        TextCorner corner;
        std::vector<TextPoint> expected;
    };
    const int32_t available = 799 - 2 * (2 + 2);
    const int32_t bottomY = 599 - 40 - 2 - 1;
    const Case cases[] = {
        {TextCorner::LeftTop, {{2, 1}, {2, 21}}},
        {TextCorner::CentreTop, {{(available - 100) / 2 + 2, 1}, {(available - 60) / 2 + 2, 21}}},
        {TextCorner::RightTop, {{available - 100 + 2, 1}, {available - 60 + 2, 21}}},
        {TextCorner::LeftBottom, {{2, bottomY}, {2, bottomY + 20}}},
        {TextCorner::CentreBottom,
         {{(available - 100) / 2 + 2, bottomY}, {(available - 60) / 2 + 2, bottomY + 20}}},
        {TextCorner::RightBottom, {{available - 100 + 2, bottomY}, {available - 60 + 2, bottomY + 20}}},
        {TextCorner::None, {}},
        {static_cast<TextCorner>(7), {}},
    };
    for (const Case& c : cases) {
        const std::vector<TextPoint> at = placeTextLines(widths, 20, 40, client, c.corner, 2);
        ASSERT_EQ(at.size(), c.expected.size()) << static_cast<int>(c.corner);
        for (size_t i = 0; i < at.size(); ++i) {
            EXPECT_EQ(at[i].x, c.expected[i].x) << static_cast<int>(c.corner) << " line " << i;
            EXPECT_EQ(at[i].y, c.expected[i].y) << static_cast<int>(c.corner) << " line " << i;
        }
    }
}

TEST(TextPlacementTest, LinesAndFontFacesAreSplitAsWritten) {
    EXPECT_EQ(textLines("One\r\nTwo\nThree\rFour"), (std::vector<String>{"One", "Two", "Three", "Four"}));
    EXPECT_EQ(textLines("Title"), (std::vector<String>{"Title"}));
    EXPECT_EQ(textLines("A\r\n\r\nB"), (std::vector<String>{"A", "", "B"}));
    EXPECT_EQ(fontFaces(" Cambria Bold Italic, ,Times New Roman Bold Italic ,"),
              (std::vector<String>{"Cambria Bold Italic", "Times New Roman Bold Italic"}));
    EXPECT_TRUE(fontFaces("").empty());
}

TEST(WindowRulesTest, CentringAndTheFolderBrowsersRootAndFlags) {
    EXPECT_EQ(centredOnScreen(rectOfSize(500, 500, 400, 300), 1280, 1024), rectOfSize(440, 362, 400, 300));
    // Larger than the screen: limited to it, at the corner.
    EXPECT_EQ(centredOnScreen(rectOfSize(0, 0, 2000, 300), 1280, 1024), rectOfSize(0, 362, 1280, 300));
    EXPECT_EQ(browseRootFolder(BrowseFromComputer | BrowseWithEditBox), 17);
    EXPECT_EQ(browseRootFolder(BrowseFromUserPrograms), 2);
    EXPECT_EQ(browseRootFolder(BrowseFromCommonPrograms | BrowseRelativeToRoot), 23);
    EXPECT_EQ(browseRootFolder(0), -1);
    EXPECT_EQ(browseRootFolder(9), -1);
    EXPECT_EQ(browseFlags(BrowseFromComputer), 0x8041u);
    EXPECT_EQ(browseFlags(BrowseWithoutShares), 0x41u);
    EXPECT_EQ(browseFlags(BrowseWithoutShares | BrowseWithEditBox), 0x51u);
}

}  // namespace
}  // namespace halvorn
