// The background's drawing on real device contexts (the banded gradient, transparent bitmaps,
// titles that shrink), the message box hook, the busy cursor, centring and the folder browser,
// bitmap files, and the settings the installer and the uninstaller give the window, damaged
// pictures included.
#include "ui/background_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "bitmap_fixture.h"
#include "platform/canvas.h"
#include "platform/message_box.h"
#include "platform/picture_frame.h"
#include "platform/top_windows.h"
#include "platform/window.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "system/bitmap_file.h"
#include "system/registry.h"
#include "ui/window_operations.h"
#include "uninstall/stored_background.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::Dib;

// Checks the three colour channels one by one, so a large error in one cannot be hidden by the
// others. The top byte is ignored, and a difference equal to the tolerance still passes:
// 0x00204080 and 0x00224080 match at tolerance 2 but not at 1.
bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

// Two fills are compared on one canvas. The banded one must match the computed bands exactly,
// while the system's own fill only has to come close, since its rounding is not under the
// program's control.
TEST(BackgroundDrawing, BandedGradientStepsToTheBottomColourAndTheSystemsFillMatchesItsEnds) {
    platform::OffscreenCanvas off(8, 600);
    const Rect all = off.canvas().client();
    const uint32_t top = 0x00204080, bottom = 0x00C0E0A0;
    fillBandedGradient(off.canvas(), all, top, bottom);
    const std::vector<GradientBand> bands = gradientBands(all, top, bottom);
    // This has to be an assertion: 600 rows in 2-pixel bands make 300, and the loop below indexes
    // bands[299].
    ASSERT_EQ(bands.size(), 300u);  // 2-pixel bands
    // Both rows of a band are sampled, so a band drawn one row too short or shifted by one shows
    // up. The samples take in both ends, the first step between bands and the middle.
    for (size_t k : {size_t{0}, size_t{1}, size_t{150}, size_t{299}}) {
        EXPECT_EQ(off.pixel(3, bands[k].top), bands[k].colour) << "band " << k;
        EXPECT_EQ(off.pixel(3, bands[k].top + 1), bands[k].colour) << "band " << k;
    }
    EXPECT_EQ(off.pixel(0, 599), bottom);

    fillVerticalGradient(off.canvas(), all, top, bottom);
    EXPECT_TRUE(near(off.pixel(0, 0), top, 2)) << std::hex << off.pixel(0, 0);
    EXPECT_TRUE(near(off.pixel(0, 599), bottom, 2)) << std::hex << off.pixel(0, 599);
    // Halfway down, each channel is the mean of its ends: (0x20 + 0xC0) / 2 = 0x70, (0x40 + 0xE0)
    // / 2 = 0x90 and (0x80 + 0xA0) / 2 = 0x90.
    EXPECT_TRUE(near(off.pixel(0, 300), 0x00709090, 4)) << std::hex << off.pixel(0, 300);
}

TEST(BackgroundDrawing, TransparentPixelsShowWhatIsBehind) {
    // 4 x 1 at 8 bits, stretched to 40 x 10: red, transparent (5), green, transparent.
    Dib dib(4, 1, 8);
    // Six palette entries make index 5 the last valid one. Its colour is neither the background
    // nor one of the drawn colours, so a transparent pixel painted by mistake would be noticed.
    dib.colours(6).paletteEntry(0, 0x0000FF).paletteEntry(1, 0x00FF00).paletteEntry(5, 0xFF00FF);
    dib.index(0, 0, 0).index(1, 0, 5).index(2, 0, 1).index(3, 0, 5);
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.loadMemory(dib.string()));
    bitmap.setTransparentIndex(5);
    platform::OffscreenCanvas off(40, 10);
    const uint32_t behind = 0x00804020;
    off.canvas().fillSolid(off.canvas().client(), behind);
    drawTransparent(off.canvas(), bitmap, off.canvas().client());
    // Each source pixel is stretched over 10 columns, so x = 5, 15, 25 and 35 fall in the middle
    // of the four blocks, away from the edges where scaling could shift a column.
    EXPECT_EQ(off.pixel(5, 5), 0x0000FFu);
    EXPECT_EQ(off.pixel(15, 5), behind);
    EXPECT_EQ(off.pixel(25, 5), 0x00FF00u);
    EXPECT_EQ(off.pixel(35, 5), behind);

    // A picture without a palette: its transparent colour shows the background too.
    Dib deep(2, 2, 24);
    deep.pixel(0, 0, 0xFF00FF).pixel(1, 0, 0x00FFFF).pixel(0, 1, 0x00FFFF).pixel(1, 1, 0xFF00FF);
    Bitmap picture;
    ASSERT_TRUE(picture.loadMemory(deep.string()));
    // With 24 bits there is no palette to index, so the same setter is given the colour value
    // itself.
    picture.setTransparentIndex(0xFF00FF);
    off.canvas().fillSolid(off.canvas().client(), behind);
    // The target covers only the left half of the canvas, 10 by 5 pixels for each source pixel;
    // the last check below makes sure the right half is left alone.
    drawTransparent(off.canvas(), picture, rectOfSize(0, 0, 20, 10));
    EXPECT_EQ(off.pixel(2, 8), behind);      // bottom-left (row 0 as stored)
    EXPECT_EQ(off.pixel(12, 8), 0x00FFFFu);  // bottom-right
    EXPECT_EQ(off.pixel(2, 2), 0x00FFFFu);   // top-left
    EXPECT_EQ(off.pixel(12, 2), behind);     // top-right
    EXPECT_EQ(off.pixel(30, 5), behind);     // outside the picture
}

// The drawn text is judged by its pixels: how many are bright, and how far right and down they
// reach. The canvas is blackened before each case, because text left from the previous one would
// be counted again.
TEST(BackgroundDrawing, ATitleTooWideShrinksUntilItFitsAndNothingIsDrawnWithoutText) {
    Session session;
    platform::OffscreenCanvas off(400, 120);
    // Bright pixels of white text on black (smoothed edges are grey).
    auto whitePixels = [&off](int32_t& rightmost, int32_t& lowest) {
        int count = 0;
        // Stays -1 when no bright pixel is found, so an upper bound alone would pass on an empty
        // canvas. That is why the pixel count is checked along with the positions.
        rightmost = lowest = -1;
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 400; ++x)
                if (near(off.pixel(x, y), 0x00FFFFFF, 0x7F)) {
                    ++count;
                    rightmost = std::max(rightmost, x);
                    lowest = std::max(lowest, y);
                }
        return count;
    };
    int32_t rightmost = 0, lowest = 0;
    off.canvas().fillSolid(off.canvas().client(), 0);
    fitAndDrawText(session, off.canvas(), "A title far too long for four hundred pixels at 26 points",
                   "DejaVu Sans", 26, 0x00FFFFFF, TextCorner::LeftTop, 2);
    // This call also fills in rightmost and lowest, so it has to come before the checks that read
    // them.
    EXPECT_GT(whitePixels(rightmost, lowest), 100);
    EXPECT_LT(rightmost, 400 - 2 - 2);
    EXPECT_LT(lowest, 24) << "shrunk well below the 34-pixel cell of 26 points";

    off.canvas().fillSolid(off.canvas().client(), 0);
    // Covers three things at once: a line break in the text, a face list whose first name is not
    // installed, and the opposite corner, where the text must end near the right and bottom edges.
    fitAndDrawText(session, off.canvas(), "Bottom\r\nRight", "No Such Face, DejaVu Sans", 16, 0x00FFFFFF,
                   TextCorner::RightBottom, 0);
    EXPECT_GT(whitePixels(rightmost, lowest), 50);
    EXPECT_GT(rightmost, 350);
    EXPECT_GT(lowest, 90);

    off.canvas().fillSolid(off.canvas().client(), 0);
    // Two separate reasons to draw nothing: real text with no corner chosen, then a valid corner
    // with text made only of spaces.
    fitAndDrawText(session, off.canvas(), "Not drawn", "DejaVu Sans", 26, 0x00FFFFFF, TextCorner::None, 1);
    fitAndDrawText(session, off.canvas(), "   ", "DejaVu Sans", 26, 0x00FFFFFF, TextCorner::LeftTop, 1);
    EXPECT_EQ(whitePixels(rightmost, lowest), 0);

    // The first installed face of the list, else Arial; answers are kept per lower-cased face.
    EXPECT_EQ(firstInstalledFont(session, "No Such Face, DejaVu Sans"), "DejaVu Sans");
    EXPECT_EQ(firstInstalledFont(session, "no such face"), "Arial");
    // Three faces were asked for, but "No Such Face" and "no such face" share one lower-cased key,
    // and the Arial fallback gets no entry of its own.
    EXPECT_EQ(session.ui.installedFaces.size(), 2u);
}

TEST(MessageBoxHook, TheBoxGetsTheSmallIconAndTheLabelsAndItsOwner) {
    const platform::WindowPainter none;
    platform::UniqueWindow owner =
        platform::createPaintedPopup("HalvornTestOwner", rectOfSize(0, 0, 50, 50), nullptr, none);
    ASSERT_TRUE(owner);
    std::vector<platform::ChildControl> children;
    platform::WindowFacts facts;
    // showMessageBox blocks this thread until the box is answered, so a second thread has to find
    // it and press a button. It polls for about 10 seconds (200 times 50 ms).
    std::thread watcher([&] {
        for (int i = 0; i < 200; ++i) {
            if (void* box = platform::findTopLevelWindow(nullptr, "Hook Test")) {
                // The facts and child controls are read before the button is pressed, because the
                // box and its controls are gone afterwards.
                facts = platform::windowFacts(box);
                children = platform::childControls(box);
                platform::pressDialogButton(box, 7);  // No
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const platform::MessageBoxLook look{owner.get(), platform::loadSmallIcon(1), "&Ja", "&Nein", "Abbruch"};
    const int answer = platform::showMessageBox("Weiter?", "Hook Test", 0x3 | 0x20, look);
    // The join comes before any check, since facts and children are written by the watcher thread.
    watcher.join();
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(facts.owner, owner.get());
    EXPECT_TRUE(facts.hasSmallIcon);
    std::vector<String> labels;
    // Keeps only the buttons, leaving out children such as the message text; sorting then makes
    // the comparison independent of the order in which the controls are listed.
    for (const auto& c : children)
        if (c.className.compareNoCase("Button") == 0) labels.push_back(c.text);
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<String>{"&Ja", "&Nein", "Abbruch"}));

    // The hook went with the first box: the next one keeps the system's labels.
    std::thread second([&] {
        for (int i = 0; i < 200; ++i) {
            if (void* box = platform::findTopLevelWindow(nullptr, "Hook Test 2")) {
                children = platform::childControls(box);
                platform::pressDialogButton(box, 6);  // Yes
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_EQ(platform::showMessageBox("Again?", "Hook Test 2", 0x4), 6);
    second.join();
    for (const auto& c : children) EXPECT_NE(c.text, "&Ja");
}

TEST(WindowOperations, BusyCursorNestsAndCentringKeepsTheWindowOnTheScreen) {
    Session session;
    beginBusyCursor(session);
    beginBusyCursor(session);
    // showCursor answers the cursor that was set before. Passing the expected cursor therefore
    // asks which one is current and, when the answer is right, leaves it unchanged.
    EXPECT_EQ(platform::showCursor(platform::waitCursor()), platform::waitCursor());
    endBusyCursor(session);
    EXPECT_EQ(platform::showCursor(platform::waitCursor()), platform::waitCursor()) << "still one level in";
    endBusyCursor(session);
    EXPECT_EQ(platform::showCursor(platform::arrowCursor()), platform::arrowCursor());
    endBusyCursor(session);  // at 0: nothing
    // The surplus end must not take the depth to -1, or the next begin would only bring it back to
    // 0.
    EXPECT_EQ(session.ui.busyCursorDepth, 0);

    platform::UniqueWindow window =
        platform::createPaintedPopup("HalvornTestCentre", rectOfSize(3, 4, 300, 200), nullptr, {});
    ASSERT_TRUE(window);
    centerOnScreen(window.get());
    const int32_t w = platform::screenWidth(), h = platform::screenHeight();
    // The window starts at (3, 4), so it must really have moved. On a 1920 by 1080 screen the
    // expected corner is (810, 440), with the size unchanged.
    EXPECT_EQ(platform::placementRect(window.get()), rectOfSize((w - 300) / 2, (h - 200) / 2, 300, 200));
}

TEST(BitmapFiles, SavedPicturesLoadAgainAndDamagedOnesAreLeftOut) {
    test::ScratchFolder folder("bmp");
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.loadMemory(Dib(3, 2, 24).pixel(1, 1, 0x123456).string()));
    ASSERT_TRUE(saveBitmapFile(bitmap, folder / "Installer Background.BMP"));
    EXPECT_EQ(test::readWholeFile(folder / "Installer Background.BMP"), bitmap.fileBytes().std());
    Bitmap again;
    ASSERT_TRUE(loadBitmapFile(again, folder / "Installer Background.BMP"));
    EXPECT_EQ(again.bytes(), bitmap.bytes());
    // A name without an extension gets ".bmp".
    ASSERT_TRUE(saveBitmapFile(bitmap, folder / "plain.bmp"));
    EXPECT_TRUE(loadBitmapFile(again, folder / "plain"));

    std::string damaged = bitmap.fileBytes().std();
    // The file header takes 14 bytes, so byte 14 is the lowest byte of the info header's size
    // field.
    damaged[14] = 99;  // header size
    std::ofstream((folder / "damaged.bmp").c_str(), std::ios::binary) << damaged;
    EXPECT_FALSE(loadBitmapFile(again, folder / "damaged.bmp"));
    // The previous load left a picture in this object, so the check shows that a failed load
    // clears it instead of keeping the old one.
    EXPECT_TRUE(again.empty());
    EXPECT_FALSE(loadBitmapFile(again, folder / "missing.bmp"));
}

TEST(BackgroundSettingsTest, TheScriptsPictureIsCheckedAndTheWindowComesUpWithoutADamagedOne) {
    ScriptSettings s;
    s.taskbarText = "Damaged Picture Setup";
    s.topColor = s.bottomColor = 0x00336699;
    s.backgroundBitmap = Dib(4, 4, 8).string();
    // The script's picture begins directly with the info header, without a file header, so the
    // size field is at byte 0 here and not at byte 14.
    s.backgroundBitmap.at(0) = 13;  // no header has 13 bytes
    s.bitmapSize = 50;
    s.bitmapTPI = 3;
    Session session;
    takeBackgroundSettings(session.background, s);
    EXPECT_TRUE(session.background.bitmap.empty());
    EXPECT_TRUE(session.background.monoColor);
    // Set before the window is created: the checks below expect a window that covers the work area
    // without being maximized.
    session.background.fullScreen = false;
    createBackgroundWindow(session);
    ASSERT_TRUE(session.backgroundWindow);
    platform::pumpMessages();
    const platform::WindowFacts facts = platform::windowFacts(session.backgroundWindow.get());
    EXPECT_EQ(facts.title, "Damaged Picture Setup");
    EXPECT_EQ(facts.className, "VOV Window Class");
    Rect area;
    ASSERT_TRUE(platform::workArea(area));
    EXPECT_EQ(facts.rect, area);
    EXPECT_FALSE(facts.maximized);

    // A sound picture keeps its transparent index.
    s.backgroundBitmap = Dib(4, 4, 8).string();
    // Taken into the same settings again, so the picture must replace the empty one left by the
    // damaged case. The expected index 3 comes from bitmapTPI.
    takeBackgroundSettings(session.background, s);
    EXPECT_EQ(session.background.bitmap.width(), 4);
    EXPECT_EQ(session.background.bitmap.transparentIndex(), 3);
}

TEST(BackgroundSettingsTest, TheUninstallerReadsTheStoredValuesWithItsDefaults) {
    const String path = "Software\\HalvornTests\\StoredBackground";
    // Values left by an interrupted run would be read in place of the defaults checked first, so
    // the key is removed before it is opened.
    RegistryKey::deleteKeyPath(CurrentUser, path.c_str());
    test::ScratchFolder folder("stored");
    RegistryKey key(Access::Write);
    ASSERT_NE(key.open(CurrentUser, path.c_str()), 0);
    BackgroundSettings b;
    readStoredBackground(key, 0, folder.path(), b);
    EXPECT_TRUE(b.monoColor);
    EXPECT_EQ(b.bottomColor, 0);
    EXPECT_EQ(static_cast<uint32_t>(b.topColor), platform::windowColour());
    EXPECT_EQ(static_cast<uint32_t>(b.titleColor), platform::windowTextColour());
    EXPECT_EQ(b.titleFont, "");
    EXPECT_FALSE(b.fullScreen);
    EXPECT_TRUE(b.bitmap.empty());

    key.writeText("DisplayTitle", "Stored Title");
    // The size is stored as text, which lets it hold a fraction; the reader has to turn "1.5" into
    // the number 1.5.
    key.writeText("TitleSize", "1.5");
    key.writeInt("TopColor", 0x112233);
    key.writeInt("BottomColor", 0x445566);
    key.writeInt("MonoColor", 0);
    key.writeInt("TitlePosition", 5);
    key.writeInt("BitmapTPI", 2);
    key.writeInt("StretchMode", 3);
    key.writeInt("BitmapSize", 40);
    Bitmap kept;
    ASSERT_TRUE(kept.loadMemory(Dib(2, 2, 8).string()));
    ASSERT_TRUE(saveBitmapFile(kept, folder / kBackgroundBitmapFileName));
    const uint64_t flags =
        flagBit(ProductFlag::KeepBackgroundBitmap) | flagBit(ProductFlag::FullScreenBackground);
    // Reads into the same object as before, so every default checked above that has a stored value
    // or flag now has to give way to it. Full screen comes from the product flags, not from the
    // registry.
    readStoredBackground(key, flags, folder.path(), b);
    EXPECT_EQ(b.displayTitle, "Stored Title");
    EXPECT_EQ(b.titleSize, 1.5);
    EXPECT_EQ(b.topColor, 0x112233);
    EXPECT_EQ(b.bottomColor, 0x445566);
    EXPECT_FALSE(b.monoColor);
    EXPECT_EQ(b.titlePosition, 5);
    EXPECT_TRUE(b.fullScreen);
    EXPECT_EQ(b.bitmap.width(), 2);
    EXPECT_EQ(b.bitmap.transparentIndex(), 2);
    EXPECT_EQ(b.stretchMode, 3);
    EXPECT_EQ(b.bitmapSize, 40);
    // Windows keeps a deleted key until its last handle is closed, so the handle goes first.
    key.closeAll();
    RegistryKey::deleteKeyPath(CurrentUser, path.c_str());
}

TEST(WizardPicture, TheProgramsBitmapResourceLoadsAsTwentyFourBits) {
    String bytes;
    ASSERT_TRUE(platform::loadBitmapResource(2, bytes));
    Bitmap picture;
    // A bitmap resource carries no file header, so its bytes can go to loadMemory as they are.
    ASSERT_TRUE(picture.loadMemory(bytes));
    EXPECT_EQ(picture.width(), 48);
    EXPECT_EQ(picture.height(), 96);
    EXPECT_EQ(picture.layout().bitsPerPixel, 24);
    EXPECT_FALSE(platform::loadBitmapResource(77, bytes));
}

TEST(FolderBrowser, StartsAtThePathAndAnswersTheChosenFolder) {
    test::ScratchFolder folder("browse");
    std::vector<platform::ChildControl> children;
    // Starts a thread that waits for the dialog and presses the given button. The button number is
    // captured by value because the parameter is gone once this lambda returns, while children
    // outlives both threads.
    auto answer = [&children](int32_t button) {
        return std::thread([&children, button] {
            for (int i = 0; i < 200; ++i) {
                for (const platform::TopWindow& w : platform::topLevelWindows())
                    if (w.className == "#32770" && w.title == "Browse for Folder") {
                        // The dialog can be listed before it has finished setting itself up, so
                        // the thread pauses before reading its controls and pressing the button.
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                        children = platform::childControls(w.handle);
                        platform::pressDialogButton(w.handle, button);
                        return;
                    }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    };
    String path = folder.path();
    // The thread must be running before browseForFolder is called, as that call returns only when
    // the dialog closes.
    std::thread ok = answer(1);
    EXPECT_TRUE(browseForFolder(nullptr, path, "Pick one", BrowseWithoutShares));
    ok.join();
    // OK is pressed without selecting anything, so the answer is the folder the dialog started at.
    // Case is ignored because the returned path may be spelled differently.
    EXPECT_EQ(path.compareNoCase(folder.path().c_str()), 0) << path.c_str();
    bool textShown = false;
    for (const auto& c : children) textShown = textShown || c.text == "Pick one";
    EXPECT_TRUE(textShown);

    String kept = "C:\\unchanged";
    std::thread cancel = answer(2);
    EXPECT_FALSE(browseForFolder(nullptr, kept, "Pick one", 0));
    cancel.join();
    // Cancelling must leave the caller's path as it was, not empty it.
    EXPECT_EQ(kept, "C:\\unchanged");
}

}  // namespace
}  // namespace halvorn
