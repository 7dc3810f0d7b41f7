// Every message box of the program goes through here, so that automation can record and answer it.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn::ui {

// The system's style word: buttons in the low four bits, icon in the next four, default button in
// bits 8 to 11, further modality and position flags above.
enum MessageBoxStyle : uint32_t {
    ButtonsOk = 0x0,
    ButtonsOkCancel = 0x1,
    ButtonsAbortRetryIgnore = 0x2,
    ButtonsYesNoCancel = 0x3,
    ButtonsYesNo = 0x4,
    ButtonsRetryCancel = 0x5,
    IconError = 0x10,
    IconQuestion = 0x20,
    IconWarning = 0x30,
    IconInformation = 0x40,
    DefaultButton2 = 0x100,
    DefaultButton3 = 0x200,
};

// The buttons' numbers, as the system returns them.
enum Answer : int {
    AnswerOk = 1,
    AnswerCancel = 2,
    AnswerAbort = 3,
    AnswerRetry = 4,
    AnswerIgnore = 5,
    AnswerYes = 6,
    AnswerNo = 7
};

// How a box of the run looks on the screen: the window that owns it, the installer's small icon
// and the labels of its Yes, No and Cancel buttons (an empty label keeps the system's own).
// Automation records the box the same with or without them.
struct BoxLook {
    void* owner = nullptr;
    void* smallIcon = nullptr;
    String yes;
    String no;
    String cancel;
};

int messageBox(const char* text, const char* caption, uint32_t style, const BoxLook& look = BoxLook());

// The display of the system library's own errors (error_display.h): an OK box with the error icon.
void showLibraryError(const char* text, const char* caption);

// The fatal-error display: the arrow cursor, then a task-modal, topmost error box.
void showFatalMessage(const char* text, const char* caption);

// The button names used in automation records and answers ("ok", "cancel", "yes", ...).
const char* answerName(int answer);
// 0 when the name is unknown.
int answerFromName(const char* name);

}  // namespace halvorn::ui
