// The wizard dialogs' decisions: the progress dialog's place for every DialogPosition, the
// summary's rows, the language page's first selection and the password comparison.
#include <gtest/gtest.h>

#include <vector>

#include "ui/dialog_rules.h"

namespace halvorn {
namespace {

TEST(ProgressDialogPlaceTest, EveryPositionAgainstTheWorkArea) {
    // A 300 x 100 dialog where the template put it; a work area of 1000 x 740 below a 28-pixel bar
    // at the top, so "the screen's corner" and "the area's edge" differ.
    const Rect dialog = rectOfSize(20, 30, 300, 100);
    const Rect area = rectOfSize(0, 28, 1000, 740);
    struct Case {
        int32_t position;
        int32_t left, top;
    };
    const Case cases[] = {
        {0, 350, 348},  // centred on the area
        {1, 0, 0},      // the screen's top left corner
        {2, 350, 0},    // top, centred across
        {3, 700, 0},    // top, right edge on the area's right edge
        {4, 0, 668},    // left, bottom edge on the area's bottom
        {5, 350, 668},  // bottom, centred across
        {6, 700, 668},  // bottom right corner
        {7, 0, 348},    // left, centred down
        {8, 700, 348},  // right, centred down
        {9, 20, 30},    // unknown: where the template put it
        {-1, 20, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressDialogPlace(c.position, dialog, area), rectOfSize(c.left, c.top, 300, 100))
            << "DialogPosition " << c.position;
}

TEST(SummaryRowsTest, OnlyTheOffersThatApplyStackFromTheTop) {
    struct Case {
        const char* name;
        SummaryOffers offers;
        std::vector<SummaryBox> boxes;
    };
    const Case cases[] = {
        {"all four in their order",
         {true, true, true, true},
         {SummaryRunProgram, SummaryOpenFile, SummaryOpenItem, SummaryViewLog}},
        {"only the second item", {false, false, true, false}, {SummaryOpenItem}},
        {"file and log", {false, true, false, true}, {SummaryOpenFile, SummaryViewLog}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<SummaryRow> rows = summaryRows(c.offers);
        ASSERT_EQ(rows.size(), c.boxes.size()) << c.name;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int32_t top = 42 + 14 * static_cast<int32_t>(i);
            EXPECT_EQ(rows[i].box, c.boxes[i]) << c.name;
            EXPECT_EQ(rows[i].area, (Rect{102, top, 275, top + 8})) << c.name << " row " << i;
        }
    }
}

TEST(SummaryRowsTest, ProgramAndFileStartTickedTheOthersNot) {
    for (const SummaryRow& row : summaryRows({true, true, true, true}))
        EXPECT_EQ(row.tickedFirst, row.box == SummaryRunProgram || row.box == SummaryOpenFile) << row.box;
    const std::vector<SummaryRow> alone = summaryRows({false, false, true, false});
    EXPECT_FALSE(alone[0].tickedFirst) << "the second item alone stays unticked";
}

TEST(PreselectedLanguageTest, NativeNameThenEnglishThenTheFirst) {
    const std::vector<String> table = {"Deutsch", "English (United States)", "Français",
                                       "Português (Brasil)"};
    struct Case {
        const char* name;
        std::vector<String> names;
        const char* native;
        int32_t expected;
    };
    const Case cases[] = {
        {"a name with a region in parentheses", table, "Português (Portugal)", 3},
        {"letter case does not count", table, "DEUTSCH", 0},
        {"the region is cut, blanks before it too", table, "Français  (Canada)", 2},
        {"no match falls back to English", table, "Nederlands", 1},
        {"neither: the first", {"Deutsch", "Français"}, "Nederlands", 0},
        {"a longer list name still begins with the native word",
         {"Svenska", "Deutsch (Schweiz)"},
         "Deutsch",
         1},
        {"no native name: English", table, "", 1},
        {"an empty list", {}, "English", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preselectedLanguage(c.names, String(c.native)), c.expected) << c.name;
}

TEST(PasswordAcceptedTest, ExactBytesOnly) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {{"Secret", true}, {"secret", false},  {"SECRET", false},
                          {"Secre", false}, {"Secret ", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(passwordAccepted(String(c.typed), String("Secret")), c.accepted) << c.typed;
}

}  // namespace
}  // namespace halvorn
