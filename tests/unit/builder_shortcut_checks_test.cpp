// The project's shortcut keys checked at build time: errors and warnings that name file, line and
// key, and the forms that pass without a word.
#include <gtest/gtest.h>

#include "builder/build_error.h"
#include "builder/project.h"

namespace halvorn::builder {
namespace {

constexpr const char* kHead = "[product]\nname = \"A\"\n[[files]]\nsource = \"bin/app.exe\"\n";

// A file that is there to read and is no icon: this source file.
const std::string kReadable = __FILE__;

// Gives the message of the refusal, or "no error" when the text parses, which then matches none of
// the expected texts.
std::string errorOf(const std::string& toml) {
    try {
        // The icon files named here are this source file, outside the project's folder.
        parseProject(toml, "dir/p.toml", OutsidePaths::Allowed);
    } catch (const BuildError& e) {
        return e.what();
    }
    return "no error";
}

TEST(BuilderShortcutChecks, BadShortcutKeysAreErrorsNamingTheLine) {
    const std::pair<std::string, const char*> cases[] = {
        {"[[shortcuts]]\nname = \"App\"\nstart_menu = true\n",
         "dir/p.toml:5: shortcuts[0].target: a shortcut needs a target"},
        {"[[shortcuts]]\ntarget = \"%InstallDir%\\\\app.exe\"\nicon = \"app.dll,2\"\n",
         "dir/p.toml:7: shortcuts[0].icon: icon index 2"},
        {"[[shortcuts]]\ntarget = \"%InstallDir%\\\\app.exe\"\nname = \"Tools/Run\"\n",
         "dir/p.toml:7: shortcuts[0].name: \"Tools/Run\" is no shortcut name"},
        {"[[shortcuts]]\ntarget = \"%InstallDir%\\\\app.exe\"\nname = \"Tools\\\\..\\\\Run\"\n",
         "shortcuts[0].name: \"Tools\\..\\Run\" is no shortcut name"},
        {"[root_shortcut]\ntarget = \"%InstallDir%\\\\app.exe\"\n",
         "root_shortcut.name: a root shortcut needs a name"},
        {"[root_shortcut]\nname = \"<product>\"\n", "root_shortcut.target: a root shortcut needs a target"},
        {"[root_shortcut]\ntarget = \"%InstallDir%\\\\app.exe\"\nname = \"<product>?\"\n",
         "root_shortcut.name: \"<product>?\" is no shortcut name"},
        {"[wizard]\ndesktop_folder = \"C:\\\\Apps\"\n",
         "dir/p.toml:6: wizard.desktop_folder: \"C:\\Apps\" is no folder"},
        {"[wizard]\ndesktop_folder_icon = '" + kReadable + "'\n",
         "wizard.desktop_folder_icon: the icon is for the folder"},
        {"[wizard]\ndesktop_folder = \"Apps\"\ndesktop_folder_icon = '" + kReadable + "'\n",
         "wizard.desktop_folder_icon: not an icon file"},
        {"start_menu_shortcut = true\nicon = \"app.ico,1\"\n", "dir/p.toml:6: files[0].icon: icon index 1"},
        {"kind = \"SharedDirFile\"\ndesktop_shortcut = true\n",
         "files[0].desktop_shortcut: shortcuts are made only for files of kind InstallDirFile and "
         "StartupProgram"},
        {"start_menu_shortcut = true\nshortcut_name = \"a|b\"\n",
         "files[0].shortcut_name: \"a|b\" is no shortcut"},
        {"arguments = \"-x\"\n", "files[0].arguments: arguments and working_dir are only kept"},
    };
    // The tails are of two kinds, which is what decides whether an error speaks of files[0] or of
    // another table.
    for (const auto& [tail, expected] : cases) {
        // A table follows the file; plain keys are more keys of the file.
        const std::string toml = std::string(kHead) + tail;
        const std::string message = errorOf(toml);
        EXPECT_NE(message.find(expected), std::string::npos) << "for:\n" << toml << "\ngot: " << message;
    }
}

TEST(BuilderShortcutChecks, TargetsThatNameNothingInstalledAreWarnedAbout) {
    // The first appended line still belongs to files[0] and gives the file the target
    // C:\Tools\app.exe. shortcuts[1] points to the same path and so gets no warning. shortcuts[2]
    // has no target, yet passes as a shortcut because its arguments start with ~ and a quoted
    // path; that path is then checked in place of the target.
    const Project p = parseProject(std::string(kHead) + R"(target = "C:\\Tools\\app.exe"
[[shortcuts]]
target = "%InstallDir%\\app.exe"
start_menu = true
icon = "app.ico,0"
[[shortcuts]]
target = "C:\\Tools\\app.exe"
desktop = true
[[shortcuts]]
arguments = '~"C:\Other\app.exe" -x'
startup = true
[[shortcuts]]
target = "app.exe"
name = "Tools\\App"
extra_folder = "%InstallDir%\\More"
[[shortcuts]]
target = "%InstallDir%\\app.exe"
[root_shortcut]
target = "D:\\Nothing.exe"
name = "<product> on <os>"
)",
                                   "dir/p.toml");
    ASSERT_EQ(p.records.shortcuts.size(), 5u);
    EXPECT_EQ(p.records.shortcuts[0].icon, "app.ico");  // ",0" is the only index there is
    const std::vector<std::string> expected = {
        "dir/p.toml:14: shortcuts[2].arguments: \"C:\\Other\\app.exe\" names no file of the product",
        "dir/p.toml:17: shortcuts[3].target: \"app.exe\" names no file of the product and no installer "
        "variable: the shortcut points to whatever is there on the user's machine; the installed file is "
        "\"%InstallDir%\\app.exe\"",
        "dir/p.toml:20: shortcuts[4]: the shortcut is made nowhere",
        "dir/p.toml:23: root_shortcut.target: \"D:\\Nothing.exe\" names no file",
    };
    // The exact count also proves that shortcuts[0] and shortcuts[1] raise no warning. It has to
    // hold before the loop indexes both lists.
    ASSERT_EQ(p.warnings.size(), expected.size());
    // rfind with position 0 can match only at the very start, so each warning must begin with the
    // expected text but may go on after it.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(p.warnings[i].rfind(expected[i], 0), 0u) << p.warnings[i];
}

}  // namespace
}  // namespace halvorn::builder
