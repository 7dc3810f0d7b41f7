// Decisions of the wizard's dialogs.
#include "ui/dialog_rules.h"

namespace halvorn {
namespace {

// Where the summary's rows stand, in dialog units.
constexpr int32_t kSummaryLeft = 102;
constexpr int32_t kSummaryRight = 275;
// With a step of 14 the rows can start at 42, 56, 70 and 84.
constexpr int32_t kSummaryFirstTop = 42;
constexpr int32_t kSummaryRowStep = 14;
// The rectangles count their bottom line, so a row from 42 with height 9 ends at 50.
constexpr int32_t kSummaryRowHeight = 9;

// Gives a negative offset when the length exceeds the area, so an oversized dialog starts before
// the area and overlaps both ends. An area from 0 of length 100 and a length of 40 give 30.
int32_t centredStart(int32_t areaStart, int32_t areaLength, int32_t length) {
    return areaStart + (areaLength - length) / 2;
}

int32_t firstMatch(const std::vector<String>& names, const String& prefix) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].startsWithNoCase(prefix.c_str())) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

Rect progressDialogPlace(int32_t position, const Rect& dialog, const Rect& area) {
    const int32_t w = dialog.width(), h = dialog.height();
    const int32_t centreX = centredStart(area.left, area.width(), w);
    const int32_t centreY = centredStart(area.top, area.height(), h);
    // The area's right edge is inclusive, hence the + 1: with right 1023 and width 300 the dialog
    // starts at 724 and its last column is 1023.
    const int32_t rightX = area.right + 1 - w;
    const int32_t bottomY = area.bottom + 1 - h;
    switch (position) {
        case 0:
            return rectOfSize(centreX, centreY, w, h);
        case 1:
            return rectOfSize(0, 0, w, h);
        case 2:
            return rectOfSize(centreX, 0, w, h);
        case 3:
            return rectOfSize(rightX, 0, w, h);
        case 4:
            return rectOfSize(0, bottomY, w, h);
        case 5:
            return rectOfSize(centreX, bottomY, w, h);
        case 6:
            return rectOfSize(rightX, bottomY, w, h);
        case 7:
            return rectOfSize(0, centreY, w, h);
        case 8:
            return rectOfSize(rightX, centreY, w, h);
        default:
            return dialog;
    }
}

std::vector<SummaryRow> summaryRows(const SummaryOffers& offers) {
    // The table's order is the order on the screen. The last column is the opening tick: running
    // the program and opening the file are opted out of, the other two opted into.
    const struct {
        bool applies;
        SummaryBox box;
        bool ticked;
    } order[] = {
        {offers.runProgram, SummaryRunProgram, true},
        {offers.openFile, SummaryOpenFile, true},
        {offers.openItem, SummaryOpenItem, false},
        {offers.viewLog, SummaryViewLog, false},
    };
    std::vector<SummaryRow> rows;
    for (const auto& o : order) {
        if (!o.applies) continue;
        // The top follows from the rows already added, so a skipped offer leaves no gap: with only
        // openFile and viewLog they stand at 42 and 56.
        const int32_t top = kSummaryFirstTop + kSummaryRowStep * static_cast<int32_t>(rows.size());
        rows.push_back(
            {o.box, Rect{kSummaryLeft, top, kSummaryRight, top + kSummaryRowHeight - 1}, o.ticked});
    }
    return rows;
}

int32_t preselectedLanguage(const std::vector<String>& names, const String& nativeName) {
    // Past this test index 0 exists, which makes the final fallback valid.
    if (names.empty()) return -1;
    String wanted = nativeName;
    const int32_t bracket = wanted.find('(');
    if (bracket >= 0) wanted = wanted.substr(0, bracket);
    // Cutting "Deutsch (Schweiz)" at the bracket leaves a blank after "Deutsch", which would keep
    // a plain "Deutsch" in the list from matching.
    wanted.trimRight();
    int32_t index = firstMatch(names, wanted);
    if (index < 0) index = firstMatch(names, String("English"));
    return index < 0 ? 0 : index;
}

bool passwordAccepted(const String& typed, const String& password) {
    return typed == password;
}

}  // namespace halvorn
