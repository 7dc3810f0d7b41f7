// Decisions of the wizard's dialogs: where the progress dialog goes, which summary boxes show and
// in which rows, which language the language page starts on, and when a password is accepted.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "core/string.h"

namespace halvorn {

// The progress dialog's place by the script's DialogPosition: `dialog` is where the template put
// it, `area` the work area (or the whole screen behind a full-screen background). 0 centred, 1 the
// screen's corner, 2-3 along the top, 4-6 along the bottom, 7-8 at the sides; other values keep
// `dialog`.
Rect progressDialogPlace(int32_t position, const Rect& dialog, const Rect& area);

// The summary's check boxes, top to bottom in this order, each shown only when it applies.
enum SummaryBox : int32_t {
    SummaryRunProgram = 1025,
    SummaryOpenFile = 1023,
    SummaryOpenItem = 1029,
    SummaryViewLog = 1027,
};
struct SummaryOffers {
    bool runProgram = false;  // FinishRunProgram is set
    bool openFile = false;    // FinishOpenFile is set
    bool openItem = false;    // FinishOpenItem is set
    bool viewLog = false;     // option bit 57 for this run
};
struct SummaryRow {
    SummaryBox box;
    Rect area;         // in dialog units, right and bottom inclusive
    bool tickedFirst;  // the box's state when the dialog opens
};
std::vector<SummaryRow> summaryRows(const SummaryOffers& offers);

// The language the language page selects first: the first name that begins (ignoring case) with
// the user's native language name cut at "(" and trailing blanks, else the first that begins with
// "English", else the first. -1 for an empty list.
int32_t preselectedLanguage(const std::vector<String>& names, const String& nativeName);

// The password page's OK button is enabled exactly when the typed text is the password: the same
// bytes, letter case included.
bool passwordAccepted(const String& typed, const String& password);

}  // namespace halvorn
