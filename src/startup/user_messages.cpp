// The installer's message boxes and progress display.
#include "startup/user_messages.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/process.h"
#include "startup/installer_main.h"
#include "startup/script_reader.h"
#include "ui/message_box.h"

namespace halvorn {
namespace {

// Shows the run's message boxes and keeps its progress state. The box functions pick the caption
// and pass the text on to the user interface; the progress functions store percentage, status and
// step clock in one shared state and handle waiting window messages as they go. setStatus starts
// the clock that waitForStep later measures against, so a step calls them in that order.
struct ProgressState {
    uint32_t stepStamp = 0;
    String status;
    int progress = 0;
};

ProgressState& progressState() {
    static ProgressState state;
    return state;
}

String captionOr(const String& caption) {
    return caption.empty() ? String(startupState().caption) : caption;
}

}  // namespace

void errorBox(const String& text) {
    if (text.empty()) return;
    // In automatic mode nobody is there to close the box, so it appears only if the script asks
    // for it.
    if (startupState().options.automaticMode && !setupScript().settings.has(ProductFlag::ShowErrorsWhenAutomatic))
        return;
    String caption = LanguageString(21);
    if (caption.empty()) caption = "Error";
    ui::messageBox(text.c_str(), caption.c_str(), ui::ButtonsOk | ui::IconError);
}

void errorBoxFormat(const char* format, ...) {
    // Longer texts are cut to 65535 characters and the terminator.
    std::vector<char> buffer(65536);
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    errorBox(String(buffer.data()));
}

bool askYesNo(const String& text, const String& caption) {
    return ui::messageBox(text.c_str(), captionOr(caption).c_str(), ui::ButtonsYesNo | ui::IconQuestion) ==
           ui::AnswerYes;
}

bool askOkCancel(const String& text, const String& caption) {
    return ui::messageBox(text.c_str(), captionOr(caption).c_str(), ui::ButtonsOkCancel | ui::IconQuestion) ==
           ui::AnswerOk;
}

void confirmCancel() {
    // Yes ends the process inside this call; on any other answer the caller simply carries on.
    if (askYesNo(LanguageString(28), LanguageString(20))) ExitInstaller(1);
}

int plainMessage(const String& text, const String& caption, uint32_t style) {
    return ui::messageBox(text.c_str(), captionOr(caption).c_str(), style);
}

void setProgress(int percent) {
    progressState().progress = percent;
    platform::pumpPendingMessages();
}

void setStatus(int id) {
    // Restarted here and not in setStatusText, so changing the text within a step does not
    // lengthen its wait.
    restartStepClock();
    setStatusText(LanguageString(id));
}

void setStatusText(const String& text) {
    progressState().status = text;
    platform::pumpPendingMessages();
}

void restartStepClock() {
    progressState().stepStamp = platform::tickCount();
}

void waitForStep(uint32_t minimumMs) {
    if (startupState().options.automaticMode) return;
    // At most one sleep per millisecond asked for, so a clock that stands still cannot hang us.
    for (uint32_t i = 0; i < minimumMs; ++i) {
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32
        // ms.
        if (platform::tickCount() - progressState().stepStamp >= minimumMs) return;
        platform::pumpPendingMessages();
        platform::sleepMs(50);
    }
}

// Refers to the shared text itself, so the next status change shows through it.
const String& currentStatus() {
    return progressState().status;
}

int currentProgress() {
    return progressState().progress;
}

}  // namespace halvorn
