// The summary dialog and its automation record.
#include "ui/summary_dialog.h"

#include <vector>

#include "platform/dialog.h"
#include "platform/window.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "ui/automation.h"
#include "ui/dialog_rules.h"
#include "ui/window_operations.h"

namespace halvorn {
namespace {

constexpr int32_t kOk = 1001;
constexpr int32_t kCompletionText = 1009;

// Ties a box's control number to its label and to its word in automation answers. A new box needs
// an entry here as well as in summaryRows and choose.
struct Offer {
    SummaryBox box;
    StringId label;
    const char* answerName;  // how an automation answer names the box
};
constexpr Offer kOffers[] = {
    {SummaryRunProgram, StringId::RunProgramOffer, "run"},
    {SummaryOpenFile, StringId::OpenFileOffer, "file"},
    {SummaryOpenItem, StringId::OpenItemOffer, "item"},
    {SummaryViewLog, StringId::ViewLogOffer, "log"},
};

// The four SummaryBox values are all in the table. The last return only gives the reference
// something to bind to for another value.
const Offer& offerOf(SummaryBox box) {
    for (const Offer& offer : kOffers)
        if (offer.box == box) return offer;
    return kOffers[0];
}

// The values are given by position and must keep the field order of SummaryOffers. The dialog and
// the automation record both take their rows from here, so they offer the same boxes.
std::vector<SummaryRow> rowsOf(const Session& session) {
    const ScriptSettings& s = session.settings();
    return summaryRows({!s.finishRunProgram.empty(), !s.finishOpenFile.empty(), !s.finishOpenItem.empty(),
                        s.has(ProductFlag::OfferViewLog)});
}

// Writes only the field of the given box. Boxes that were not offered are not passed in and keep
// their initial false.
void choose(SummaryChoices& choices, SummaryBox box, bool ticked) {
    switch (box) {
        case SummaryRunProgram:
            choices.runProgram = ticked;
            break;
        case SummaryOpenFile:
            choices.openFile = ticked;
            break;
        case SummaryOpenItem:
            choices.openItem = ticked;
            break;
        case SummaryViewLog:
            choices.viewLog = ticked;
            break;
    }
}

// The rows are worked out once, in the constructor, so the boxes read on closing are the ones
// shown at the start. The result goes straight into the caller's SummaryChoices, which must
// outlive the dialog.
class SummaryDialog : public platform::DialogHandler {
public:
    SummaryDialog(Session& session, SummaryChoices& choices)
        : session_(session), choices_(choices), rows_(rowsOf(session)) {}

    bool onInit(void* dialog) override {
        platform::setSmallIcon(dialog, session_.smallIcon);
        platform::enableCloseCommand(dialog);
        centerOnScreen(dialog);
        setupPictureControl(session_, dialog);
        platform::setWindowText(dialog, LanguageString(session_, StringId::InstallCompleteCaption).c_str());
        platform::setItemText(dialog, kCompletionText, LanguageString(session_, StringId::InstallComplete));
        // All boxes are hidden and cleared first, since rows_ holds only those that apply and the
        // loop after this one would not touch the rest.
        for (const Offer& offer : kOffers) {
            platform::showItem(dialog, offer.box, false);
            platform::setChecked(dialog, offer.box, false);
        }
        for (const SummaryRow& row : rows_) {
            platform::placeItem(dialog, row.box, row.area);
            platform::setItemText(dialog, row.box, LanguageString(session_, offerOf(row.box).label));
            platform::setChecked(dialog, row.box, row.tickedFirst);
            platform::showItem(dialog, row.box, true);
        }
        platform::focusItem(dialog, kOk);
        return true;
    }

    void onCommand(void* dialog, int32_t id, int32_t) override {
        // Other commands, such as a click on a check box, need no handling: the ticks are read
        // from the controls when the dialog closes.
        if (id != kOk && id != platform::kDialogClosed) return;
        // Closing the window keeps the ticks as they stand, like OK: the installation is done.
        for (const SummaryRow& row : rows_) choose(choices_, row.box, platform::isChecked(dialog, row.box));
        // Comes after the ticks are read, as the controls are needed for that. Both ways of
        // closing end with the same result.
        platform::endDialog(dialog, kOk);
    }

private:
    Session& session_;
    SummaryChoices& choices_;
    std::vector<SummaryRow> rows_;
};

// The answer "run,log" ticks those boxes and clears the others.
bool answerTicks(const String& answer, const Offer& offer) {
    String rest = answer;
    for (;;) {
        // For "run, log" the first pass cuts at 3 and tests "run", leaving " log". The second
        // finds no comma, trims the blank and tests "log".
        const int32_t cut = rest.find(',');
        String item = cut < 0 ? rest : rest.substr(0, cut);
        item.trim();
        if (item.compareNoCase(offer.answerName) == 0) return true;
        // Without a comma the item just tested was the last one.
        if (cut < 0) return false;
        rest.removeFirst(cut + 1);
    }
}

SummaryChoices recordSummary(Session& session) {
    ui::Automation& automation = ui::Automation::instance();
    String answer;
    // Only a real list counts as chosen. With no answer, an empty one, "ok" or "next" the rows
    // keep their opening ticks. "none" does count, but matches no box and so clears them all.
    const bool chosen = automation.nextAnswer(answer) && answer.compareNoCase("ok") != 0 &&
                        answer.compareNoCase("next") != 0 && !answer.empty();
    SummaryChoices choices;
    std::vector<std::pair<const char*, String>> fields = {
        {"name", String("summary")},
        {"caption", LanguageString(session, StringId::InstallCompleteCaption)},
        {"text", LanguageString(session, StringId::InstallComplete)}};
    String ticked;
    // Owns the text of the numeric keys, because a field holds its key only as a pointer. It has
    // to live until the record is made.
    std::vector<String> ids;
    const std::vector<SummaryRow> rows = rowsOf(session);
    ids.reserve(rows.size());
    for (const SummaryRow& row : rows) {
        const Offer& offer = offerOf(row.box);
        const bool tick = chosen ? answerTicks(answer, offer) : row.tickedFirst;
        choose(choices, row.box, tick);
        // Builds the list in row order with commas between the words, for example "run,log", the
        // same form an answer takes.
        if (tick) ticked.append(ticked.empty() ? "" : ",").append(offer.answerName);
        ids.push_back(String::formatted("%d", static_cast<int>(row.box)));
    }
    fields.push_back({"value", ticked});
    // The key pointers are taken in a second loop, when ids no longer grows and its strings stay
    // where they are.
    for (size_t i = 0; i < rows.size(); ++i)
        fields.push_back({ids[i].c_str(), LanguageString(session, offerOf(rows[i].box).label)});
    fields.push_back({"1001", String("&OK")});
    // The answer is recorded as "ok" whatever the script gave; the resulting ticks are in the
    // "value" field.
    fields.push_back({"answer", String("ok")});
    automation.record("dialog", fields);
    return choices;
}

}  // namespace

// The choices are declared before the dialog that refers to them. They start all false and are
// filled when the dialog is closed, so they stay false if it never gets that far.
SummaryChoices showSummaryDialog(Session& session) {
    if (ui::Automation::instance().active()) return recordSummary(session);
    SummaryChoices choices;
    SummaryDialog dialog(session, choices);
    platform::runModalDialog("SummaryDlg", session.ownerWindow(), dialog);
    return choices;
}

}  // namespace halvorn
