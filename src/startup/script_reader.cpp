// The stub's reading of the setup script: the format's field lists, with the processing that
// needs the machine done at the moments the item order gives.
#include "startup/script_reader.h"

#include "core/path.h"
#include "platform/system_paths.h"
#include "startup/installer_main.h"
#include "startup/payload.h"
#include "startup/variables.h"
#include "system/system_folders.h"
#include "system/system_info.h"

namespace halvorn {
namespace {

constexpr const char* kX86Suffix = " (x86)";

void applyStep(ScriptStep step, SetupScript& script) {
    ScriptSettings& s = script.settings;
    String& productName = startupState().options.productName;
    switch (step) {
        case ScriptStep::OptionWord:
            if (s.has(ProductFlag::Automatic)) startupState().options.automaticMode = true;
            script.fullScreenBackground = s.has(ProductFlag::FullScreenBackground);
            break;
        case ScriptStep::TitleItems:
            // The background window would be created here unless option bit 29 is set; this
            // build has none yet, so message boxes keep the desktop as their owner.
            break;
        case ScriptStep::ProductName:
            // A name from /n: takes precedence over the script's.
            if (productName.empty()) productName = s.productName;
            s.productName = productName;
            break;
        case ScriptStep::Description:
            if (s.productDescription.empty()) s.productDescription = productName;
            setProductDescriptionVariable(s.productDescription);
            if (s.has(ProductFlag::Install64Bit)) {
                script.install64BitRequested = true;
                script.redirectionOff = disableFsRedirection(script.redirectionCookie);
                // A 64-bit build has no redirection to switch off; only a 32-bit system refuses.
                if (!script.redirectionOff && !runsOn64BitWindows())
                    s.productFlags &= ~flagBit(ProductFlag::Install64Bit);
            }
            break;
        case ScriptStep::SharedPath:
            s.sharedPath = defaultSharedPath(s, productName, specialFolder(SpecialFolder::CommonFiles));
            setSharedPathVariable(s.sharedPath);
            break;
        case ScriptStep::StartMenu:
            s.productStartMenu = defaultStartMenu(s, productName);
            break;
        case ScriptStep::DisplayVersion:
            setDisplayVersionVariable(s.displayVersion);
            break;
        case ScriptStep::DefaultInstallDir:
            s.defaultInstallDir =
                defaultInstallDir(s, productName, windowsDirectory(),
                                  specialFolder(SpecialFolder::ProgramFiles), &ExpandVariables);
            break;
        case ScriptStep::UninstallSubdir:
            setUninstallSubdirVariable(s.uninstallSubdir);
            break;
        case ScriptStep::UninstallName:
            if (s.uninstallName.isBlank()) s.uninstallName = productName;
            break;
        case ScriptStep::LanguageTable:
            break;
    }
}

}  // namespace

SetupScript& setupScript() {
    static SetupScript script;
    return script;
}

String defaultSharedPath(const ScriptSettings& s, const String& productName, String commonFiles) {
    String path = s.sharedPath;
    if (path.empty()) path = s.publisher.isBlank() ? productName : s.publisher;
    if (s.has(ProductFlag::UninstallSupport)) {
        if (s.has(ProductFlag::Install64Bit)) commonFiles.removeSubstring(kX86Suffix, 1, true);
        resolveRelative(path, commonFiles);
    }
    return path;
}

String defaultStartMenu(const ScriptSettings& s, const String& productName) {
    if (!s.productStartMenu.empty()) return s.productStartMenu;
    return s.publisher.empty() ? productName : s.publisher + "\\" + productName;
}

String defaultInstallDir(const ScriptSettings& s, const String& productName, const String& windowsDir,
                         String programFiles, void (*expand)(String&)) {
    String dir = s.defaultInstallDir;
    if (dir.empty()) {
        dir = productName;
    } else {
        dir.replaceText("<os>", windowsDir.c_str(), String::TextNoCase);
        if (expand) expand(dir);
    }
    if (dir.compareNoCase("<master>") == 0 || dir.startsWith("HKLM\\") || dir.startsWith("HKCU\\"))
        return dir;
    if (s.has(ProductFlag::Install64Bit)) programFiles.removeSuffix(kX86Suffix);
    resolveRelative(dir, programFiles);
    return dir;
}

void readScriptSettings(ScriptReader& reader, SetupScript& script) {
    reader.setFailureHandler(&ReportCorruptInstaller);
    reader.setStepHandler([&script](ScriptStep step) { applyStep(step, script); });
    fields(reader, script.settings);
}

void readScriptRecords(ScriptReader& reader, SetupScript& script) {
    reader.setFailureHandler(&ReportCorruptInstaller);
    fields(reader, script.records);
}

String LanguageString(int id) {
    LanguageTable& table = setupScript().records.languages;
    const String* stored = languageText(table, id);
    if (!stored) return String();
    // The replacement is stored, so each text is replaced once.
    String& text = const_cast<String&>(*stored);
    ReplacePlaceholders(text);
    return text;
}

}  // namespace halvorn
