// Installer variables: computed at the moment of expansion, never cached, so a later change of the
// installation directory shows in later expansions.
#include "startup/variables.h"

#include "core/path.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "startup/installer_main.h"
#include "system/system_folders.h"

namespace halvorn {
namespace {

struct ScriptValues {
    String sharedPath;
    String displayVersion;
    String uninstallSubdir;
    String productDescription;
};

ScriptValues& scriptValues() {
    static ScriptValues values;
    return values;
}

const String& installDir() {
    return startupState().options.installDir;
}

String installerPath() {
    String path;
    programPath(path);
    return path;
}

// The upper-case letter of a path that begins with a letter and a colon, else 0.
char leadingDriveLetter(const String& path) {
    return driveLetter(path);
}

String webServerParent() {
    String root = specialFolder(SpecialFolder::WebRoot);
    root.removeTrailing('\\');
    root = withoutLastComponent(root);
    root.removeTrailing('\\');
    return root;
}

String tempWithBackslash() {
    return tempDirectory() + "\\";
}

using ValueFn = String (*)();

struct Variable {
    const char* name;
    ValueFn value;
};

const Variable kVariables[] = {
    {"%AppDataAllDir%", [] { return specialFolder(SpecialFolder::CommonAppData); }},
    {"%AppDataDir%", [] { return specialFolder(SpecialFolder::AppData); }},
    {"%BootDrive%", [] { return String::formatted("%c:", bootDriveLetter()); }},
    {"%CommonDir%", [] { return specialFolder(SpecialFolder::CommonFiles); }},
    {"%DesktopAllDir%", [] { return specialFolder(SpecialFolder::CommonDesktop); }},
    {"%DesktopDir%", [] { return specialFolder(SpecialFolder::Desktop); }},
    {"%DeviceDir%", [] { return specialFolder(SpecialFolder::DevicePath); }},
    {"%DocumentAllDir%", [] { return specialFolder(SpecialFolder::CommonDocuments); }},
    {"%DocumentDir%", [] { return specialFolder(SpecialFolder::Documents); }},
    {"%FavoritesAllDir%", [] { return specialFolder(SpecialFolder::CommonFavorites); }},
    {"%FavoritesDir%", [] { return specialFolder(SpecialFolder::Favorites); }},
    {"%FontDir%", [] { return specialFolder(SpecialFolder::Fonts); }},
    {"%Inetpub%", webServerParent},
    {"%InstallDir%", [] { return installDir(); }},
    {"%InstallDrive%",
     [] {
         const char letter = leadingDriveLetter(installDir());
         return letter ? String::formatted("%c:", letter) : String();
     }},
    {"%InstallerDir%", [] { return directoryPart(installerPath()); }},
    {"%InstallerDrive%",
     [] {
         const char letter = leadingDriveLetter(installerPath());
         return letter ? String::formatted("%c", letter) : String();
     }},
    {"%InstallerFilename%", [] { return fileNamePart(installerPath()); }},
    {"%InstallerFilepath%", installerPath},
    {"%MediaDir%", [] { return specialFolder(SpecialFolder::Media); }},
    {"%ProgramsDir%", [] { return specialFolder(SpecialFolder::ProgramFiles); }},
    {"%SharedDir%", [] { return scriptValues().sharedPath; }},
    {"%SMProgramsAllDir%", [] { return specialFolder(SpecialFolder::CommonPrograms); }},
    {"%SMProgramsDir%", [] { return specialFolder(SpecialFolder::Programs); }},
    {"%StartMenuAllDir%", [] { return specialFolder(SpecialFolder::CommonStartMenu); }},
    {"%StartMenuDir%", [] { return specialFolder(SpecialFolder::StartMenu); }},
    {"%StartupAllDir%", [] { return specialFolder(SpecialFolder::CommonStartup); }},
    {"%StartupDir%", [] { return specialFolder(SpecialFolder::Startup); }},
    {"%SystemDir%", [] { return specialFolder(SpecialFolder::SystemDir); }},
    {"%Temp%", tempWithBackslash},
    {"%UninstallDir%", [] { return join(installDir(), scriptValues().uninstallSubdir); }},
    {"%Version%", [] { return scriptValues().displayVersion; }},
    {"%WinDir%", [] { return windowsDirectory(); }},
};
constexpr int kVariableCount = static_cast<int>(sizeof kVariables / sizeof kVariables[0]);
static_assert(kVariableCount == 33);

}  // namespace

void ExpandVariables(String& text) {
    for (const Variable& variable : kVariables) {
        // Only a name that occurs costs a lookup.
        if (text.findText(variable.name, 0, String::TextNoCase) < 0) continue;
        const String value = variable.value();
        text.replaceText(variable.name, value.c_str(), String::TextNoCase);
    }
    String expanded = text;
    if (expandEnvironment(expanded)) text = expanded;
}

void ReplacePlaceholders(String& text) {
    text.replaceText("<product>", startupState().options.productName.c_str(), String::TextNoCase);
    text.replaceText("<description>", scriptValues().productDescription.c_str(), String::TextNoCase);
    if (text.findText("<os>", 0, String::TextNoCase) >= 0)
        text.replaceText("<os>", windowsDirectory().c_str(), String::TextNoCase);
}

void setSharedPathVariable(const String& sharedPath) {
    scriptValues().sharedPath = sharedPath;
}

void setDisplayVersionVariable(const String& displayVersion) {
    scriptValues().displayVersion = displayVersion;
}

void setUninstallSubdirVariable(const String& uninstallSubdir) {
    scriptValues().uninstallSubdir = uninstallSubdir;
}

void setProductDescriptionVariable(const String& description) {
    scriptValues().productDescription = description;
}

int variableCount() {
    return kVariableCount;
}

const char* variableName(int index) {
    return index >= 0 && index < kVariableCount ? kVariables[index].name : "";
}

String variableValue(int index) {
    return index >= 0 && index < kVariableCount ? kVariables[index].value() : String();
}

}  // namespace halvorn
