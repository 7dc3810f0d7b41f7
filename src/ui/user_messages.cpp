// The installer's message boxes and progress display.
#include "ui/user_messages.h"

#include <cstdarg>
#include <vector>

#include "core/text_format.h"
#include "platform/dialog.h"
#include "platform/process.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "ui/message_box.h"

namespace halvorn {
namespace {

// The progress dialog's bar and status line.
constexpr int32_t kProgressBar = 1007;
constexpr int32_t kStatusLine = 1011;

String captionOr(const Session& session, const String& caption) {
    return caption.empty() ? String(session.caption) : caption;
}

// Every box of the run: owned by the progress window, else the background window, with the
// installer's small icon and the current language's button labels.
ui::BoxLook lookOf(Session& session) {
    ui::BoxLook look;
    look.owner = session.ownerWindow();
    look.smallIcon = session.smallIcon;
    look.yes = LanguageString(session, StringId::YesButton);
    look.no = LanguageString(session, StringId::NoButton);
    look.cancel = LanguageString(session, StringId::CancelButton);
    return look;
}

}  // namespace

void errorBox(Session& session, const String& text) {
    if (text.empty()) return;
    // Also when the box stays hidden: the automation's [result] names what went wrong.
    session.failureText = firstTextLine(text);
    if (session.automatic() && !session.has(ProductFlag::ShowErrorsWhenAutomatic)) return;
    String caption = LanguageString(session, StringId::ErrorCaption);
    if (caption.empty()) caption = "Error";
    ui::messageBox(text.c_str(), caption.c_str(), ui::ButtonsOk | ui::IconError, lookOf(session));
}

void errorBoxFormat(Session& session, const char* format, ...) {
    std::vector<char> buffer(65536);
    va_list args;
    va_start(args, format);
    formatText(buffer.data(), buffer.size(), format, args);
    va_end(args);
    errorBox(session, String(buffer.data()));
}

bool askYesNo(Session& session, const String& text, const String& caption) {
    return ui::messageBox(text.c_str(), captionOr(session, caption).c_str(),
                          ui::ButtonsYesNo | ui::IconQuestion, lookOf(session)) == ui::AnswerYes;
}

bool askOkCancel(Session& session, const String& text, const String& caption) {
    return ui::messageBox(text.c_str(), captionOr(session, caption).c_str(),
                          ui::ButtonsOkCancel | ui::IconQuestion, lookOf(session)) == ui::AnswerOk;
}

void confirmCancel(Session& session) {
    if (askYesNo(session, LanguageString(session, StringId::CancelQuestion),
                 LanguageString(session, StringId::QuestionCaption)))
        ExitInstaller(session, RunOutcome::Cancelled);
}

int plainMessage(Session& session, const String& text, const String& caption, uint32_t style) {
    return ui::messageBox(text.c_str(), captionOr(session, caption).c_str(), style, lookOf(session));
}

namespace {

// The file phase reports every file: the window's messages are handled when a few milliseconds
// have passed since they last were, not twice per file (each look at the queue is a round trip to
// the window system, which on small files costs more than writing them).
constexpr uint32_t kPumpIntervalMs = 10;

void pumpWhenDue(Session& session) {
    const uint32_t now = platform::tickCount();
    if (now - session.progress.pumpStamp < kPumpIntervalMs) return;
    session.progress.pumpStamp = now;
    platform::pumpPendingMessages();
}

}  // namespace

void setProgress(Session& session, int percent) {
    ProgressState& progress = session.progress;
    progress.percent = percent;
    // A value the window already shows is not sent again.
    if (session.progressWindow && percent != progress.shownPercent) {
        platform::postProgress(session.progressWindow.get(), kProgressBar, percent);
        progress.shownPercent = percent;
    }
    pumpWhenDue(session);
}

void setStatus(Session& session, StringId id) {
    restartStepClock(session);
    setStatusText(session, LanguageString(session, id));
}

void setStatusText(Session& session, const String& text) {
    session.progress.status = text;
    if (session.progressWindow) platform::setItemText(session.progressWindow.get(), kStatusLine, text);
    pumpWhenDue(session);
}

void restartStepClock(Session& session) {
    session.progress.stepStamp = platform::tickCount();
}

void waitForStep(Session& session, uint32_t minimumMs) {
    if (session.automatic()) return;
    // At most one sleep per millisecond asked for, so a clock that stands still cannot hang us.
    for (uint32_t i = 0; i < minimumMs; ++i) {
        if (platform::tickCount() - session.progress.stepStamp >= minimumMs) return;
        platform::pumpPendingMessages();
        platform::sleepMs(50);
    }
}

}  // namespace halvorn
