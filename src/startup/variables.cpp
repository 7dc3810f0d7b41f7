// Installer variables: computed at the moment of expansion, never cached, so a later change of the
// installation directory shows in later expansions.
#include "startup/variables.h"

#include "core/path.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "startup/session.h"
#include "system/system_folders.h"

namespace halvorn {
namespace {

// Turns installer variable names and text placeholders into their current values. One table pairs
// each name with a function that works out the value from the session or the system; expansion,
// access by index and lookup by name all read that table, so a row added there reaches all three.
// ExpandVariables rewrites a text in place, row by row, and then hands a copy to the system for
// the environment variables. The placeholders are replaced separately, without the table.
String installerPath() {
    String path;
    platform::programPath(path);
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
    return platform::tempDirectory() + "\\";
}

using ValueFn = String (*)(const Session&);

struct Variable {
    const char* name;
    // A plain function pointer, so the table's lambdas cannot capture anything; what a value
    // depends on has to come from the session or a system call.
    ValueFn value;
};

// Row order is both the index order and the replacement order. A value that itself contains a
// variable is expanded further only by later rows: %ProgramsDir% inside the installation directory
// is still replaced after %InstallDir%, while %AppDataDir% there has already had its turn.
const Variable kVariables[] = {
    {"%AppDataAllDir%", [](const Session&) { return specialFolder(SpecialFolder::CommonAppData); }},
    {"%AppDataDir%", [](const Session&) { return specialFolder(SpecialFolder::AppData); }},
    {"%BootDrive%", [](const Session&) { return String::formatted("%c:", bootDriveLetter()); }},
    {"%CommonDir%", [](const Session&) { return specialFolder(SpecialFolder::CommonFiles); }},
    {"%DesktopAllDir%", [](const Session&) { return specialFolder(SpecialFolder::CommonDesktop); }},
    {"%DesktopDir%", [](const Session&) { return specialFolder(SpecialFolder::Desktop); }},
    {"%DeviceDir%", [](const Session&) { return specialFolder(SpecialFolder::DevicePath); }},
    {"%DocumentAllDir%", [](const Session&) { return specialFolder(SpecialFolder::CommonDocuments); }},
    {"%DocumentDir%", [](const Session&) { return specialFolder(SpecialFolder::Documents); }},
    {"%FavoritesAllDir%", [](const Session&) { return specialFolder(SpecialFolder::CommonFavorites); }},
    {"%FavoritesDir%", [](const Session&) { return specialFolder(SpecialFolder::Favorites); }},
    {"%FontDir%", [](const Session&) { return specialFolder(SpecialFolder::Fonts); }},
    {"%Inetpub%", [](const Session&) { return webServerParent(); }},
    {"%InstallDir%", [](const Session& s) { return s.installDir(); }},
    {"%InstallDrive%",
     [](const Session& s) {
         // A path without a drive letter, such as \\server\share, gives 0 and so an empty value;
         // D:\App gives "D:".
         const char letter = leadingDriveLetter(s.installDir());
         return letter ? String::formatted("%c:", letter) : String();
     }},
    {"%InstallerDir%", [](const Session&) { return directoryPart(installerPath()); }},
    {"%InstallerDrive%",
     [](const Session&) {
         const char letter = leadingDriveLetter(installerPath());
         return letter ? String::formatted("%c", letter) : String();
     }},
    {"%InstallerFilename%", [](const Session&) { return fileNamePart(installerPath()); }},
    {"%InstallerFilepath%", [](const Session&) { return installerPath(); }},
    {"%MediaDir%", [](const Session&) { return specialFolder(SpecialFolder::Media); }},
    {"%ProgramsDir%", [](const Session&) { return specialFolder(SpecialFolder::ProgramFiles); }},
    {"%SharedDir%", [](const Session& s) { return s.variables.sharedPath; }},
    {"%SMProgramsAllDir%", [](const Session&) { return specialFolder(SpecialFolder::CommonPrograms); }},
    {"%SMProgramsDir%", [](const Session&) { return specialFolder(SpecialFolder::Programs); }},
    {"%StartMenuAllDir%", [](const Session&) { return specialFolder(SpecialFolder::CommonStartMenu); }},
    {"%StartMenuDir%", [](const Session&) { return specialFolder(SpecialFolder::StartMenu); }},
    {"%StartupAllDir%", [](const Session&) { return specialFolder(SpecialFolder::CommonStartup); }},
    {"%StartupDir%", [](const Session&) { return specialFolder(SpecialFolder::Startup); }},
    {"%SystemDir%", [](const Session&) { return specialFolder(SpecialFolder::SystemDir); }},
    {"%Temp%", [](const Session&) { return tempWithBackslash(); }},
    {"%UninstallDir%", [](const Session& s) { return join(s.installDir(), s.variables.uninstallSubdir); }},
    {"%Version%", [](const Session& s) { return s.variables.displayVersion; }},
    {"%WinDir%", [](const Session&) { return platform::windowsDirectory(); }},
};
constexpr int kVariableCount = static_cast<int>(sizeof kVariables / sizeof kVariables[0]);
// Adding or removing a row stops the build until this number is changed too.
static_assert(kVariableCount == 33);

}  // namespace

void ExpandVariables(const Session& session, String& text) {
    for (const Variable& variable : kVariables) {
        // Only a name that occurs costs a lookup.
        if (text.findText(variable.name, 0, String::TextNoCase) < 0) continue;
        const String value = variable.value(session);
        text.replaceText(variable.name, value.c_str(), String::TextNoCase);
    }
    // The system works on a copy, so a failed expansion leaves the text with just the installer
    // variables replaced. Running after the table also means that %TEMP% has already become the
    // installer's value, with its backslash, and not the environment's.
    String expanded = text;
    if (platform::expandEnvironment(expanded)) text = expanded;
}

// The order counts here too: a product name containing "<os>" has that part replaced in turn,
// since the later steps search the text already changed.
void ReplacePlaceholders(const Session& session, String& text) {
    text.replaceText("<product>", session.options.productName.c_str(), String::TextNoCase);
    text.replaceText("<description>", session.variables.productDescription.c_str(), String::TextNoCase);
    if (text.findText("<os>", 0, String::TextNoCase) >= 0)
        text.replaceText("<os>", platform::windowsDirectory().c_str(), String::TextNoCase);
}

int variableCount() {
    return kVariableCount;
}

// Valid indexes run from 0 ("%AppDataAllDir%") to 32 ("%WinDir%"); 33 or -1 gives "". The pointer
// is to a literal, so it stays valid and is not to be freed.
const char* variableName(int index) {
    return index >= 0 && index < kVariableCount ? kVariables[index].name : "";
}

String variableValue(const Session& session, int index) {
    return index >= 0 && index < kVariableCount ? kVariables[index].value(session) : String();
}

// The name must include its percent signs: "%installdir%" is found, "InstallDir" is not. An empty
// result does not prove the name unknown, because a known variable can be empty as well.
String variableValue(const Session& session, const char* name) {
    for (const Variable& variable : kVariables)
        if (compareNoCase(variable.name, name) == 0) return variable.value(session);
    return String();
}

}  // namespace halvorn
