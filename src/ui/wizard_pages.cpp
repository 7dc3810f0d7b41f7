// The wizard's pages: what each shows (built once from the language table), the dialog that shows
// it, and the automation record that stands in for the dialog. Both go through the same page
// description and the same button handling, so a record says what a person would have seen.
#include "ui/wizard_pages.h"

#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/window.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "ui/automation.h"
#include "ui/background_window.h"
#include "ui/dialog_rules.h"
#include "ui/window_operations.h"

namespace halvorn {
namespace {

// The ids must match the dialog templates. Under automation they also serve as field names in the
// record, so a changed number changes the records too.
enum Control : int32_t {
    kForward = 1001,
    kBack = 1003,
    kShownText = 1005,
    kPrompt = 1009,
    kBrowse = 1013,
    kFolderEdit = 1015,
    kLanguageList = 1017,
    kPasswordEdit = 1019,
};
constexpr int32_t kPathLimit = 259;
constexpr int32_t kPasswordLimit = 64;

enum class PageKind { Language, Text, Directory, StartMenu, Password };

// One page as the user sees it.
struct Page {
    const char* name;          // the automation record's name
    const char* templateName;  // the dialog resource
    // Decides what differs between pages: filling the language list, holding the forward button
    // back for the password, and the root and prompt of the folder browser.
    PageKind kind;
    String caption;
    // Sent to the controls by showTexts and written to the automation record in this order. An id
    // that is not listed keeps the template's own text.
    std::vector<std::pair<int32_t, String>> labels;  // control id and text
    int32_t editId = 0;                              // the control that edits `value`, if any
    // Points at the caller's string or straight at a session setting, so going forward writes the
    // result there. The string must outlive runPage. Text pages leave it null.
    String* value = nullptr;
};

String text(Session& session, StringId id) {
    return LanguageString(session, id);
}

LanguageTable& languages(Session& session) {
    return session.script.records.languages;
}

// The language page's labels in the current language; the background's title follows unless the
// script fixes it.
void relabelLanguagePage(Session& session, Page& page) {
    if (!session.has(ProductFlag::FixedTitle)) {
        session.background.defaultTitle = text(session, StringId::DefaultTitle);
        repaintBackground(session);
    }
    // Replaces the whole list, so no label of the previous language stays behind. The page's
    // caption is not touched and reads the same in every language.
    page.labels = {{kPrompt, text(session, StringId::LanguagePrompt)},
                   {kForward, text(session, StringId::NextButton)},
                   {kBack, text(session, StringId::CancelButton)}};
}

// Makes a language current and brings the page into line with it. The page must have a value,
// which receives the language's name. With an empty table nothing changes.
void selectLanguage(Session& session, Page& page, int32_t index) {
    LanguageTable& table = languages(session);
    if (table.names.empty()) return;
    // The index may come from a list without a selection or from a preselection, so it is brought
    // into range: with three names, -1 becomes 0 and 7 becomes 2.
    if (index < 0) index = 0;
    if (index >= static_cast<int32_t>(table.names.size()))
        index = static_cast<int32_t>(table.names.size()) - 1;
    // Must be set before relabelling, because the labels are looked up in the current language.
    table.current = index;
    *page.value = table.names[static_cast<size_t>(index)];
    relabelLanguagePage(session, page);
}

// Runs one page as a modal dialog. It owns nothing: the result travels back through the page's
// value, the session's language table and the dialog's end code, 1 for forward and 0 for back or
// close.
class PageDialog : public platform::DialogHandler {
public:
    PageDialog(Session& session, Page& page) : session_(session), page_(page) {}

    bool onInit(void* dialog) override {
        platform::setSmallIcon(dialog, session_.smallIcon);
        platform::enableCloseCommand(dialog);
        centerOnScreen(dialog);
        setupPictureControl(session_, dialog);
        if (page_.kind == PageKind::Language) {
            // The entries go in table order and the list's selection is used as an index into the
            // table, so the list must not be sorted by its template.
            for (const String& name : languages(session_).names)
                platform::addListEntry(dialog, kLanguageList, name);
            platform::selectListEntry(dialog, kLanguageList, languages(session_).current);
        }
        // The language page already has its labels here, because showLanguageDialog selects a
        // language before the dialog opens.
        showTexts(dialog);
        if (page_.editId != 0) {
            platform::setEditLimit(dialog, page_.editId,
                                   page_.kind == PageKind::Password ? kPasswordLimit : kPathLimit);
            platform::setItemText(dialog, page_.editId, *page_.value);
        }
        // The field starts empty, so the button waits for the first change that makes the typed
        // text acceptable.
        if (page_.kind == PageKind::Password) platform::enableItem(dialog, kForward, false);
        // The licence's text takes the focus, so Enter reaches no button: the licence is accepted
        // only by its own button.
        if (String(page_.name) == "license") {
            platform::focusItem(dialog, kShownText);
            platform::clearEditSelection(dialog, kShownText);
            // True only on the page that has placed the focus itself.
            return true;
        }
        return false;
    }

    void onCommand(void* dialog, int32_t id, int32_t notification) override {
        switch (id) {
            case kLanguageList:
                if (notification == platform::ListSelectionChanged) {
                    // Picking an entry switches the language at once: selectLanguage rewrites the
                    // page's labels and showTexts sends them to the open dialog, before anything
                    // is confirmed.
                    selectLanguage(session_, page_, platform::listSelection(dialog, kLanguageList));
                    showTexts(dialog);
                } else if (notification == platform::ListDoubleClicked) {
                    goForward(dialog);
                }
                return;
            case kPasswordEdit:
                if (notification == platform::EditChanged)
                    platform::enableItem(dialog, kForward,
                                         passwordAccepted(platform::itemText(dialog, kPasswordEdit),
                                                          session_.settings().installPassword));
                return;
            case kForward:
                goForward(dialog);
                return;
            case kBack:
            case platform::kDialogClosed:
                // The edit field is not read on this way out, so the installation directory or
                // start-menu folder keeps the value it had before the page.
                platform::endDialog(dialog, 0);
                return;
            case kBrowse:
                browse(dialog);
                return;
            default:
                return;
        }
    }

private:
    void showTexts(void* dialog) {
        platform::setWindowText(dialog, page_.caption.c_str());
        for (const auto& [id, label] : page_.labels) platform::setItemText(dialog, id, label);
    }

    // The single way forward for the button, the Enter key and a double click in the language
    // list. It moves the control's content into the page's value before the dialog ends, since the
    // controls are gone afterwards. A refused password leaves the dialog open.
    void goForward(void* dialog) {
        if (page_.kind == PageKind::Language)
            selectLanguage(session_, page_, platform::listSelection(dialog, kLanguageList));
        else if (page_.editId != 0)
            *page_.value = platform::itemText(dialog, page_.editId);
        // Enter reaches the default button even while it is disabled.
        if (page_.kind == PageKind::Password &&
            !passwordAccepted(*page_.value, session_.settings().installPassword))
            return;
        // runPage takes exactly this 1 as forward.
        platform::endDialog(dialog, 1);
    }

    // Starts from what the field shows now, including text not yet confirmed, and writes the
    // choice back to the field only. The page's value changes when the user goes forward.
    void browse(void* dialog) {
        String path = platform::itemText(dialog, kFolderEdit);
        uint32_t options = 0;
        StringId prompt = StringId::DirectoryPrompt;
        if (page_.kind == PageKind::StartMenu) {
            // The start-menu field holds a folder below the Programs folder, so the browser must
            // answer relative to it, and the root must be the one the shortcuts will use:
            // everyone's or the user's.
            options = (session_.settings().shortcutsForAllUsers() ? BrowseFromCommonPrograms
                                                                  : BrowseFromUserPrograms) |
                      BrowseRelativeToRoot;
            prompt = StringId::StartMenuPrompt;
        } else {
            // BrowseWithoutShares alone leaves the low 16 bits at 0, so that tree starts at the
            // desktop. BrowseFromComputer starts it at the drives and keeps the shares.
            options =
                session_.has(ProductFlag::NoNetworkInstallDir) ? BrowseWithoutShares : BrowseFromComputer;
        }
        if (browseForFolder(dialog, path, text(session_, prompt), options))
            platform::setItemText(dialog, kFolderEdit, path);
    }

    Session& session_;
    Page& page_;
};

// Shows the page, or under automation records it and takes the next answer.
bool runPage(Session& session, Page& page) {
    // The two ways share the page and its value but no window code: under automation no dialog is
    // created, and the checks of PageDialog are repeated below.
    ui::Automation& automation = ui::Automation::instance();
    if (!automation.active()) {
        PageDialog dialog(session, page);
        return platform::runModalDialog(page.templateName, session.ownerWindow(), dialog) == 1;
    }
    String answer;
    const bool answered = automation.nextAnswer(answer);
    // Only the word "cancel" goes back. When the answers have run out the page goes forward with
    // the value it already has.
    bool forward = !(answered && answer.compareNoCase("cancel") == 0);
    // Other text is a value: "D:\Tools" on the directory page becomes the installation directory
    // and goes forward. A text page has no value, so there such an answer just goes forward.
    if (answered && forward && answer.compareNoCase("ok") != 0 && answer.compareNoCase("next") != 0) {
        if (page.kind == PageKind::Language) {
            // An answer that names no language keeps the preselected one. A match relabels the
            // page, so the record below already shows the new language.
            const std::vector<String>& names = languages(session).names;
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i].compareNoCase(answer.c_str()) == 0)
                    selectLanguage(session, page, static_cast<int32_t>(i));
        } else if (page.value) {
            *page.value = answer;
        }
    }
    const bool secret = page.kind == PageKind::Password;
    // The OK button stays disabled until the password matches: Cancel is the only way out.
    if (secret && !passwordAccepted(*page.value, session.settings().installPassword)) forward = false;
    std::vector<std::pair<const char*, String>> fields = {{"name", String(page.name)},
                                                          {"caption", page.caption}};
    // The record's text is the long text if the page has one, else the prompt. The order of the
    // labels does not matter: the prompt fills only an empty text, and the long text replaces it.
    String shown;
    for (const auto& [id, label] : page.labels)
        if (id == kShownText || (id == kPrompt && shown.empty())) shown = label;
    fields.push_back({"text", shown});
    String value = page.value ? *page.value : String();
    // Keeps the password out of the record, and out of the key for repeated pages below.
    if (secret && !value.empty()) value = "(hidden)";
    fields.push_back({"value", value});
    // The labels, named by their control ids, so a test sees them in the chosen language.
    std::vector<String> ids;
    // The fields hold bare pointers into these strings. All ids are therefore built before the
    // first pointer is taken: a vector that grew afterwards could move its strings and leave the
    // pointers dangling.
    ids.reserve(page.labels.size());
    for (const auto& [id, label] : page.labels) ids.push_back(String::formatted("%d", id));
    for (size_t i = 0; i < page.labels.size(); ++i) fields.push_back({ids[i].c_str(), page.labels[i].second});
    // Written after the password check, so a wrong password is recorded as "cancel" whatever the
    // answer was.
    fields.push_back({"answer", String(forward ? "next" : "cancel")});
    automation.record("dialog", fields);
    // A page that keeps coming back with no answer left would loop for ever.
    automation.endIfRepeatedUnanswered(String(page.name) + "\n" + page.caption + "\n" + shown + "\n" + value,
                                       answered);
    return forward;
}

// Serves the pages that only show text. The page gets no edit control and no value, so its one
// result is whether the user went forward.
bool runTextPage(Session& session, const char* name, const char* templateName, StringId caption,
                 std::vector<std::pair<int32_t, String>> labels) {
    Page page{name, templateName, PageKind::Text, text(session, caption), std::move(labels)};
    return runPage(session, page);
}

}  // namespace

bool showLanguageDialog(Session& session) {
    String chosen;
    // The labels start out empty because selectLanguage below fills them. The chosen name ends
    // with this function; what lasts is the table's current index.
    Page page{"language", "LanguageDlg", PageKind::Language, String("Choose Your Language"), {}, 0, &chosen};
    // Must run before runPage: it gives the page its labels and value, and settles the language
    // used if the user simply goes forward.
    selectLanguage(session, page,
                   preselectedLanguage(languages(session).names, platform::userNativeLanguageName()));
    return runPage(session, page);
}

// The greeting takes the place of the prompt. With no long text on this page, it also becomes the
// record's text.
bool showGreetingDialog(Session& session, const String& greeting) {
    return runTextPage(session, "greeting", "GreetingDlg", StringId::GreetingCaption,
                       {{kPrompt, greeting},
                        {kForward, text(session, StringId::NextButton)},
                        {kBack, text(session, StringId::CancelButton)}});
}

// The name "license" is more than a record name: PageDialog::onInit compares it to decide where
// the focus goes, so the two must change together.
bool showLicenseDialog(Session& session, const String& licence, TextLayout layout) {
    return runTextPage(session, "license", layout == TextLayout::Wide ? "LicenseDlg2" : "LicenseDlg",
                       StringId::LicenseCaption,
                       {{kShownText, licence},
                        {kPrompt, text(session, StringId::LicensePrompt)},
                        {kForward, text(session, StringId::AgreeButton)},
                        {kBack, text(session, StringId::DeclineButton)}});
}

// Unlike the licence page, this one keeps the dialog's default focus.
bool showReadmeDialog(Session& session, const String& readme, TextLayout layout) {
    return runTextPage(session, "readme", layout == TextLayout::Wide ? "ReadmeDlg2" : "ReadmeDlg",
                       StringId::ReadmeCaption,
                       {{kShownText, readme},
                        {kPrompt, text(session, StringId::ReadmePrompt)},
                        {kForward, text(session, StringId::NextButton)},
                        {kBack, text(session, StringId::CancelButton)}});
}

bool showDirectoryDialog(Session& session) {
    // The last page before installing says so, unless the start-menu page follows.
    const StringId forward =
        session.has(ProductFlag::AskStartMenuFolder) ? StringId::NextButton : StringId::InstallButton;
    // The value is the session's own installation directory, so going forward changes it at once
    // for everything that reads it later.
    Page page{"directory",
              "ChooseDirDlg",
              PageKind::Directory,
              text(session, StringId::DirectoryCaption),
              {{kPrompt, text(session, StringId::DirectoryPrompt)},
               {kForward, text(session, forward)},
               {kBack, text(session, StringId::CancelButton)},
               {kBrowse, text(session, StringId::BrowseButton)}},
              kFolderEdit,
              &session.installDir()};
    return runPage(session, page);
}

// Comes after the directory page, so its forward button always says that installing starts. The
// value is the setting itself, a folder relative to the Programs folder when it comes from the
// browser.
bool showStartMenuDialog(Session& session) {
    Page page{"startmenu",
              "StartMenuDlg",
              PageKind::StartMenu,
              text(session, StringId::StartMenuCaption),
              {{kPrompt, text(session, StringId::StartMenuPrompt)},
               {kForward, text(session, StringId::InstallButton)},
               {kBack, text(session, StringId::CancelButton)},
               {kBrowse, text(session, StringId::BrowseButton)}},
              kFolderEdit,
              &session.settings().productStartMenu};
    return runPage(session, page);
}

bool showPasswordDialog(Session& session) {
    // What is typed stays local and is dropped on return. The caller learns only whether the page
    // went forward.
    String typed;
    // The OK button keeps the template's "&OK".
    Page page{
        "password",
        "EnterPassword",
        PageKind::Password,
        text(session, StringId::PasswordCaption),
        {{kPrompt, text(session, StringId::PasswordPrompt)}, {kBack, text(session, StringId::CancelButton)}},
        kPasswordEdit,
        &typed};
    return runPage(session, page);
}

}  // namespace halvorn
