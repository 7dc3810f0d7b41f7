// The progress dialog.
#include "ui/progress_dialog.h"

#include <memory>

#include "platform/dialog.h"
#include "platform/window.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "ui/automation.h"
#include "ui/dialog_rules.h"
#include "ui/user_messages.h"

namespace halvorn {
namespace {

constexpr int32_t kText = 1009;
constexpr int32_t kBar = 1007;
constexpr int32_t kStatus = 1011;
// The automation record below spells this number out as the key "1003", so the two must change
// together.
constexpr int32_t kCancel = 1003;

// Both the dialog and the automation record are filled from this one set, which keeps them in
// agreement.
struct ProgressTexts {
    String caption;
    String text;
    String cancel;
    bool cancelAllowed;
};

// The initialisers follow the field order of ProgressTexts. Cancel is allowed only when installing
// without the NoCancel flag.
ProgressTexts textsOf(Session& session, ProgressFor what) {
    const bool installing = what == ProgressFor::Installing;
    return {
        LanguageString(session, installing ? StringId::InstallingCaption : StringId::UninstallingCaption),
        LanguageString(session, installing ? StringId::InstallProgressText : StringId::UninstallProgressText),
        LanguageString(session, StringId::CancelButton), installing && !session.has(ProductFlag::NoCancel)};
}

// The area the dialog is placed in: the whole screen behind a full-screen background.
Rect placementArea(const Session& session) {
    Rect area;
    // The full-screen setting counts only while a background window exists. Otherwise the work
    // area is asked for, and the whole screen replaces it if that fails.
    if ((session.backgroundWindow && session.background.fullScreen) || !platform::workArea(area))
        area = rectOfSize(0, 0, platform::screenWidth(), platform::screenHeight());
    return area;
}

// Holds the session by reference while the session owns the handler, so it must not outlive the
// session.
class ProgressDialog : public platform::DialogHandler {
public:
    ProgressDialog(Session& session, ProgressTexts texts) : session_(session), texts_(std::move(texts)) {}

    bool onInit(void* dialog) override {
        platform::setSmallIcon(dialog, session_.smallIcon);
        platform::enableCloseCommand(dialog);
        platform::setWindowText(dialog, texts_.caption.c_str());
        platform::setItemText(dialog, kText, texts_.text);
        platform::setItemText(dialog, kCancel, texts_.cancel);
        platform::setItemText(dialog, kStatus, session_.progress.status);
        platform::enableItem(dialog, kCancel, texts_.cancelAllowed);
        platform::initProgressRange(dialog, kBar);
        // Status and percentage come from the session, so a dialog opened in the middle of a run
        // starts with the current values instead of blank ones.
        platform::postProgress(dialog, kBar, session_.progress.percent);
        // The window's present rectangle goes in as the template's place, which is what comes back
        // for a position outside 0 to 8.
        platform::moveWindow(
            dialog, progressDialogPlace(session_.settings().dialogPosition, platform::placementRect(dialog),
                                        placementArea(session_)));
        return false;
    }

    void onCommand(void*, int32_t id, int32_t) override {
        // The permission is tested here too because the close command stays enabled even when the
        // Cancel button is disabled.
        if ((id == kCancel || id == platform::kDialogClosed) && texts_.cancelAllowed) confirmCancel(session_);
    }

    bool refusesEndSession() const override { return true; }

private:
    Session& session_;
    ProgressTexts texts_;
};

}  // namespace

void createProgressDialog(Session& session, ProgressFor what) {
    ProgressTexts texts = textsOf(session, what);
    ui::Automation& automation = ui::Automation::instance();
    // Returns before anything is destroyed or created, so the session's dialog members stay as
    // they are under automation.
    if (automation.active()) {
        automation.record("progress", {{"caption", texts.caption},
                                       {"text", texts.text},
                                       {"1003", texts.cancel},
                                       {"cancel", String(texts.cancelAllowed ? "enabled" : "disabled")}});
        return;
    }
    // The old window has to go before its handler is replaced further down.
    destroyProgressDialog(session);
    auto handler = std::make_unique<ProgressDialog>(session, std::move(texts));
    platform::UniqueWindow window =
        platform::createModelessDialog("ProgressDlg", session.backgroundWindow.get(), *handler);
    // On failure the local handler is freed on return and the session is left without a progress
    // dialog.
    if (!window) return;
    // Moving the unique_ptr does not move the handler itself, so the reference given to the window
    // stays valid.
    session.ui.progressDialog = std::move(handler);
    session.progressWindow = std::move(window);
    session.progress.shownPercent = -1;  // a new window is sent the next value whatever it is
}

void destroyProgressDialog(Session& session) {
    // The window goes first because it was created with a reference to the handler and must not
    // outlast it.
    session.progressWindow.reset();
    session.ui.progressDialog.reset();
}

}  // namespace halvorn
