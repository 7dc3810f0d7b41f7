// The stub's reading of the setup script: the format's field lists, with the processing that
// needs the machine done at the moments the item order gives.
#include "startup/script_reader.h"

#include "core/path.h"
#include "platform/system_paths.h"
#include "platform/window.h"
#include "startup/session.h"
#include "startup/variables.h"
#include "system/system_folders.h"
#include "system/system_info.h"

namespace halvorn {
namespace {

// Reads the setup script into the session and completes it with what the machine and the command
// line supply. While the field lists are read, applyStep runs at set points, filling in defaults
// and passing values on to the options, the variables and the background settings; the caller's
// observer follows each step. Later steps build on earlier ones, above all on the product name and
// the 64-bit flag. readScriptSettings has to run before readScriptRecords, since both draw on the
// same reader, and LanguageString finds texts only after the records are in.
constexpr const char* kX86Suffix = " (x86)";

void applyStep(ScriptStep step, Session& session) {
    SetupScript& script = session.script;
    ScriptSettings& s = script.settings;
    String& productName = session.options.productName;
    switch (step) {
        case ScriptStep::OptionWord:
            // Only ever switches the mode on, so a script without the flag does not undo automatic
            // mode set earlier.
            if (s.has(ProductFlag::Automatic)) session.options.automaticMode = true;
            session.background.fullScreen = s.has(ProductFlag::FullScreenBackground);
            break;
        case ScriptStep::TitleItems:
            // What the background window needs to be created now; the rest follows at the end.
            session.background.taskbarText = s.taskbarText;
            session.background.displayTitle = s.displayTitle;
            session.background.titleSize = s.titleSize;
            break;
        case ScriptStep::ProductName:
            // A name from /n: takes precedence over the script's.
            if (productName.empty()) productName = s.productName;
            s.productName = productName;
            break;
        case ScriptStep::Description:
            if (s.productDescription.empty()) s.productDescription = productName;
            session.variables.productDescription = s.productDescription;
            if (s.has(ProductFlag::Install64Bit)) {
                // Noted before the flag may be cleared below; afterwards the flag alone no longer
                // shows that the script asked for 64-bit.
                script.install64BitRequested = true;
                // The result and the cookie stay in the script state because the cookie is needed
                // to switch redirection on again. The flag has to be settled here, as the folder
                // defaults of later steps test it.
                script.redirectionOff = disableFsRedirection(script.redirectionCookie);
                // A 64-bit build has no redirection to switch off; only a 32-bit system refuses.
                if (!script.redirectionOff && !runsOn64BitWindows())
                    s.productFlags &= ~flagBit(ProductFlag::Install64Bit);
            }
            break;
        case ScriptStep::SharedPath:
            s.sharedPath = defaultSharedPath(s, productName, specialFolder(SpecialFolder::CommonFiles));
            session.variables.sharedPath = s.sharedPath;
            break;
        case ScriptStep::StartMenu:
            s.productStartMenu = defaultStartMenu(s, productName);
            break;
        case ScriptStep::DisplayVersion:
            session.variables.displayVersion = s.displayVersion;
            break;
        case ScriptStep::DefaultInstallDir:
            // Variables are expanded while the script is still being read, so a text can use only
            // the values that earlier steps have stored in the session.
            s.defaultInstallDir = defaultInstallDir(
                s, productName, platform::windowsDirectory(), specialFolder(SpecialFolder::ProgramFiles),
                [&session](String& text) { ExpandVariables(session, text); });
            break;
        case ScriptStep::UninstallSubdir:
            session.variables.uninstallSubdir = s.uninstallSubdir;
            break;
        case ScriptStep::UninstallName:
            if (s.uninstallName.isBlank()) s.uninstallName = productName;
            break;
        // Nothing to process here, but the observer is still told of these steps.
        case ScriptStep::Reserved:
        case ScriptStep::LanguageTable:
            break;
    }
}

}  // namespace

String defaultSharedPath(const ScriptSettings& s, const String& productName, String commonFiles) {
    String path = s.sharedPath;
    // A publisher of spaces only counts as missing, and the product name steps in.
    if (path.empty()) path = s.publisher.isBlank() ? productName : s.publisher;
    if (s.has(ProductFlag::UninstallSupport)) {
        // The suffix sits inside this path, not at its end: "C:\Program Files (x86)\Common Files"
        // becomes "C:\Program Files\Common Files". `commonFiles` is a copy, so the caller's text
        // is untouched. Without uninstall support the path is not resolved at all.
        if (s.has(ProductFlag::Install64Bit)) commonFiles.removeSubstring(kX86Suffix, 1, true);
        resolveRelative(path, commonFiles);
    }
    return path;
}

String defaultStartMenu(const ScriptSettings& s, const String& productName) {
    if (!s.productStartMenu.empty()) return s.productStartMenu;
    // Publisher "Foo" and product "Demo" give "Foo\Demo".
    return s.publisher.empty() ? productName : s.publisher + "\\" + productName;
}

String defaultInstallDir(const ScriptSettings& s, const String& productName, const String& windowsDir,
                         String programFiles, const std::function<void(String&)>& expand) {
    String dir = s.defaultInstallDir;
    if (dir.empty()) {
        // The product name is taken literally: neither "<os>" nor variables are replaced in it.
        dir = productName;
    } else {
        dir.replaceText("<os>", windowsDir.c_str(), String::TextNoCase);
        if (expand) expand(dir);
    }
    // Tested after the expansion, so a variable that yields a registry reference is recognised
    // too. These forms are no folders yet, and resolving them against `programFiles` would spoil
    // them.
    if (dir.compareNoCase("<master>") == 0 || dir.startsWith("HKLM\\") || dir.startsWith("HKCU\\"))
        return dir;
    // For a 64-bit installation "Demo" under "C:\Program Files (x86)" ends up as "C:\Program
    // Files\Demo".
    if (s.has(ProductFlag::Install64Bit)) programFiles.removeSuffix(kX86Suffix);
    resolveRelative(dir, programFiles);
    return dir;
}

// Copies everything at the end of the settings, including the title values that applyStep handed
// over early. `fullScreen` is not among them: the option word's step has set it already.
void takeBackgroundSettings(BackgroundSettings& b, const ScriptSettings& s) {
    b.titleColor = s.titleColor;
    b.topColor = s.topColor;
    b.bottomColor = s.bottomColor;
    b.monoColor = s.monoColor();
    // A bitmap that fails its checks is not drawn; the installation goes on.
    if (!s.backgroundBitmap.empty() && b.bitmap.loadMemory(s.backgroundBitmap))
        b.bitmap.setTransparentIndex(s.bitmapTPI);
    b.bitmapSize = s.bitmapSize;
    b.stretchMode = s.stretchMode;
    b.titleShadow = s.titleShadow;
    b.titlePosition = s.titlePosition;
    b.titleFont = s.titleFont;
    b.taskbarText = s.taskbarText;
    b.displayTitle = s.displayTitle;
    b.titleSize = s.titleSize;
    b.pictureBorder = s.pictureBorder;
    b.subtitlePosition = s.subtitlePosition;
    b.subtitleText = s.subtitleText;
    b.subtitleColor = s.subtitleColor;
    b.subtitleSize = s.subtitleSize;
    b.subtitleFont = s.subtitleFont;
}

// A failed check stops the reader, so no step runs after it; the damage is reported at once.
void readScriptSettings(Session& session, ScriptReader& reader, const ScriptStepObserver& observer) {
    // The handler stays on the reader after this method returns. It keeps its own copy of the
    // observer but only a reference to the session, so the session has to outlive the reader.
    reader.setStepHandler([&session, observer](ScriptStep step) {
        applyStep(step, session);
        if (observer) observer(step);
    });
    fields(reader, session.script.settings);
    // Checked before the copy below, so the background never takes values from a script that was
    // read halfway.
    if (!reader.ok()) ReportCorruptInstaller(session, reader.failure());
    takeBackgroundSettings(session.background, session.script.settings);
    platform::invalidateWindow(session.backgroundWindow.get());
}

void readScriptRecords(Session& session, ScriptReader& reader) {
    fields(reader, session.script.records);
    if (!reader.ok()) ReportCorruptInstaller(session, reader.failure());
}

String LanguageString(Session& session, StringId id) {
    LanguageTable& table = session.script.records.languages;
    const String* stored = languageText(table, static_cast<int>(id));
    if (!stored) return String();
    // The replacement is stored, so each text is replaced once.
    String& text = const_cast<String&>(*stored);
    // The values of the first call stick: a product name changed later does not reach a text that
    // has already been asked for.
    ReplacePlaceholders(session, text);
    return text;
}

}  // namespace halvorn
