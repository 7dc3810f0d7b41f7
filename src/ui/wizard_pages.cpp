// The wizard's pages until their dialog windows exist: recorded under automation, otherwise a
// plain OK/Cancel box with the page's text.
#include "ui/wizard_pages.h"

#include "ui/automation.h"
#include "ui/message_box.h"
#include "ui/user_messages.h"

namespace halvorn {

bool showWizardPage(Session& session, const char* name, const String& caption, const String& text,
                    String& value) {
    ui::Automation& automation = ui::Automation::instance();
    if (automation.active()) {
        String answer;
        const bool answered = automation.nextAnswer(answer);
        const bool forward = !(answered && answer.compareNoCase("cancel") == 0);
        if (answered && forward && answer.compareNoCase("ok") != 0 && answer.compareNoCase("next") != 0)
            value = answer;
        // A typed password never reaches the record.
        const bool secret = String(name) == "password";
        automation.record("dialog", {{"name", String(name)},
                                     {"caption", caption},
                                     {"text", text},
                                     {"value", secret ? String(value.empty() ? "" : "(hidden)") : value},
                                     {"answer", String(forward ? "next" : "cancel")}});
        automation.endIfRepeatedUnanswered(String(name) + "\n" + caption + "\n" + text + "\n" + value,
                                           answered);
        return forward;
    }
    String shown = text;
    if (!value.empty()) {
        if (!shown.empty()) shown.append("\r\n\r\n");
        shown.append(value);
    }
    return plainMessage(session, shown, caption, ui::ButtonsOkCancel | ui::IconInformation) == ui::AnswerOk;
}

}  // namespace halvorn
