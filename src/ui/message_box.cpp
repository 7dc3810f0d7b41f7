// Message boxes: the system's box, or under automation a record and a scripted answer.
#include "ui/message_box.h"

#include "core/string.h"
#include "platform/message_box.h"
#include "ui/automation.h"

namespace halvorn::ui {
namespace {

// Indexed by the answer's number, so the order must follow the Answer values. Slot 0 is a filler,
// as the numbers start at 1.
const char* const kAnswerNames[] = {"", "ok", "cancel", "abort", "retry", "ignore", "yes", "no"};

// The buttons each style word offers, in the order they appear.
struct ButtonSet {
    const char* name;
    // Slots without a button stay 0, which the code below reads as "no such button".
    int buttons[3];
};
// Indexed by the low four bits of the style, so the order must follow the Buttons values:
// ButtonsYesNo, 0x4, finds the fifth entry.
const ButtonSet kButtonSets[] = {
    {"ok", {AnswerOk}},
    {"ok,cancel", {AnswerOk, AnswerCancel}},
    {"abort,retry,ignore", {AnswerAbort, AnswerRetry, AnswerIgnore}},
    {"yes,no,cancel", {AnswerYes, AnswerNo, AnswerCancel}},
    {"yes,no", {AnswerYes, AnswerNo}},
    {"retry,cancel", {AnswerRetry, AnswerCancel}},
};

const char* iconName(uint32_t style) {
    // The icon is compared as a whole number, not bit by bit: 0x30 for a warning contains the bits
    // of both error and question.
    switch (style & 0xF0) {
        case IconError:
            return "error";
        case IconQuestion:
            return "question";
        case IconWarning:
            return "warning";
        case IconInformation:
            return "information";
        default:
            return "none";
    }
}

int automatedAnswer(const char* text, const char* caption, uint32_t style) {
    const uint32_t setIndex = style & 0xF;
    // A style beyond the six known sets is treated as a plain OK box.
    const ButtonSet& set = kButtonSets[setIndex < 6 ? setIndex : 0];
    const uint32_t defaultIndex = (style >> 8) & 0xF;
    // Style 0x104 takes the yes,no set with default index 1 and so answers No. A default pointing
    // at an empty slot falls back to the first button.
    int answer = set.buttons[defaultIndex < 3 && set.buttons[defaultIndex] ? defaultIndex : 0];
    String scripted;
    const bool answered = Automation::instance().nextAnswer(scripted);
    if (answered) {
        // A scripted answer that the box does not offer falls back to the default button.
        const int wanted = answerFromName(scripted.c_str());
        // An unknown word gives 0, and the test on b keeps the empty slots from matching it.
        for (int b : set.buttons)
            if (b && b == wanted) answer = wanted;
    }
    // Recorded before the repeat check, so that the box is noted even if that check ends the run.
    Automation::instance().record("messagebox", {{"icon", String(iconName(style))},
                                                 {"buttons", String(set.name)},
                                                 {"caption", String(caption)},
                                                 {"text", String(text)},
                                                 {"answer", String(answerName(answer))}});
    // Only a question can come back in a loop; a plain message is just shown again.
    if (set.buttons[1] != 0)
        Automation::instance().endIfRepeatedUnanswered(String(set.name) + "\n" + caption + "\n" + text,
                                                       answered);
    return answer;
}

}  // namespace

const char* answerName(int answer) {
    return answer >= 1 && answer <= 7 ? kAnswerNames[answer] : "";
}

// Starts at 1, so an empty name is not matched with the filler in slot 0. Letter case is ignored.
int answerFromName(const char* name) {
    for (int i = 1; i <= 7; ++i)
        if (compareNoCase(name, kAnswerNames[i]) == 0) return i;
    return 0;
}

int messageBox(const char* text, const char* caption, uint32_t style, const BoxLook& look) {
    if (Automation::instance().active())
        return automatedAnswer(text ? text : "", caption ? caption : "", style);
    const platform::MessageBoxLook shown{look.owner, look.smallIcon, look.yes.c_str(), look.no.c_str(),
                                         look.cancel.c_str()};
    return platform::showMessageBox(text, caption, style, shown);
}

void showLibraryError(const char* text, const char* caption) {
    messageBox(text, caption, IconError);
}

// The style's low four bits are 0, so under automation the box is recorded with the ok set and the
// error icon.
void showFatalMessage(const char* text, const char* caption) {
    platform::setArrowCursor();
    // Error icon, task-modal, topmost.
    messageBox(text, caption, 0x42010);
}

}  // namespace halvorn::ui
