// Installer variables on the real system: names in any letter case, drive letters, the temporary
// folder over the environment, unknown names, values computed at each expansion, placeholders.
#include "startup/variables.h"

#include <gtest/gtest.h>

#include "core/path.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "startup/session.h"
#include "system/system_folders.h"

namespace halvorn {
namespace {

class VariablesTest : public ::testing::Test {
protected:
    // ExpandVariables works in place, so the text is copied into a String first.
    String expanded(const char* text) const {
        String s = text;
        ExpandVariables(session_, s);
        return s;
    }

    Session session_;
};

TEST_F(VariablesTest, InstallationDirectoryAndDrivesInAnyCase) {
    // The lower-case drive letter shows a difference: %InstallDir% keeps it as given, while
    // %InstallDrive% comes out as "C:".
    session_.options.installDir = "c:\\Apps\\Product";
    session_.variables.uninstallSubdir = "uninstall";
    EXPECT_EQ(expanded("%InstallDir%\\bin"), "c:\\Apps\\Product\\bin");
    EXPECT_EQ(expanded("%installdir%\\bin;%INSTALLDIR%"), "c:\\Apps\\Product\\bin;c:\\Apps\\Product");
    EXPECT_EQ(expanded("%InstallDrive%"), "C:");
    EXPECT_EQ(expanded("%UninstallDir%"), "c:\\Apps\\Product\\uninstall");
    // Not cached: a later directory shows in later expansions.
    session_.options.installDir = "\\\\server\\share\\Product";
    // A network path has no drive letter, so the variable turns into an empty text; the brackets
    // show that it was replaced and not left standing.
    EXPECT_EQ(expanded("[%InstallDrive%]"), "[]");
    EXPECT_EQ(expanded("%InstallDir%"), "\\\\server\\share\\Product");

    String self;
    ASSERT_TRUE(platform::programPath(self));
    EXPECT_EQ(expanded("%InstallerFilepath%"), self);
    EXPECT_EQ(expanded("%InstallerDir%"), directoryPart(self));
    EXPECT_TRUE(expanded("%InstallerFilename%").endsWithNoCase("win_tests.exe"));
    // %InstallerDrive% is the bare letter, without the colon that %InstallDrive% and %BootDrive%
    // carry.
    EXPECT_EQ(expanded("%InstallerDrive%"), String::formatted("%c", driveLetter(self)));
}

TEST_F(VariablesTest, TemporaryFolderWinsOverTheEnvironment) {
    // The replaced text ends in a backslash, so a file name can follow %TEMP% directly.
    const String temp = platform::tempDirectory() + "\\";
    EXPECT_EQ(expanded("%TEMP%"), temp);
    EXPECT_EQ(expanded("%temp%x"), temp + "x");
}

TEST_F(VariablesTest, UnknownNamesStayAndTheEnvironmentFollows) {
    EXPECT_EQ(expanded("%HalvornNoSuchVariable%"), "%HalvornNoSuchVariable%");
    // The expected text comes from the system itself, so the test holds wherever Windows is
    // installed.
    String root = "%SystemRoot%";
    ASSERT_TRUE(platform::expandEnvironment(root));
    EXPECT_EQ(expanded("%SystemRoot%\\a"), root + "\\a");
    // A percent sign without a partner starts no name and stays as it is.
    EXPECT_EQ(expanded("100% sure"), "100% sure");
}

TEST_F(VariablesTest, FoldersAndScriptValues) {
    session_.variables.displayVersion = "2.5.1";
    session_.variables.sharedPath = "C:\\Shared";
    EXPECT_EQ(expanded("v%Version%"), "v2.5.1");
    EXPECT_EQ(expanded("%SharedDir%"), "C:\\Shared");
    EXPECT_EQ(expanded("%WinDir%"), platform::windowsDirectory());
    EXPECT_EQ(expanded("%SystemDir%"), specialFolder(SpecialFolder::SystemDir));
    EXPECT_EQ(expanded("%ProgramsDir%"), specialFolder(SpecialFolder::ProgramFiles));
    EXPECT_EQ(expanded("%DesktopDir%|%SMProgramsAllDir%"),
              specialFolder(SpecialFolder::Desktop) + "|" + specialFolder(SpecialFolder::CommonPrograms));
    EXPECT_EQ(expanded("%BootDrive%"), String::formatted("%c:", bootDriveLetter()));
    String webRoot = specialFolder(SpecialFolder::WebRoot);
    // %Inetpub% is the parent of the web root: C:\inetpub\wwwroot would give C:\inetpub.
    EXPECT_EQ(expanded("%Inetpub%"), withoutLastComponent(webRoot));

    // Every name of the table is replaced; none is left for the environment.
    for (int i = 0; i < variableCount(); ++i) {
        // The table's names carry their percent signs, so they can be expanded as they are.
        // Walking the table covers later additions too, and the printed list shows what this
        // machine gave.
        const String value = expanded(variableName(i));
        EXPECT_NE(value, variableName(i)) << variableName(i);
        std::printf("[ variable ] %-20s %s\n", variableName(i), value.c_str());
    }
}

TEST_F(VariablesTest, PlaceholdersOfLanguageTexts) {
    session_.options.productName = "Widget";
    session_.variables.productDescription = "Widget maker";
    // Placeholder names match in any letter case, and a repeated one is replaced at each place.
    String text = "<Product> (<DESCRIPTION>) goes to <os>\\x; <product>";
    ReplacePlaceholders(session_, text);
    EXPECT_EQ(text, String("Widget (Widget maker) goes to ") + platform::windowsDirectory() + "\\x; Widget");
}

}  // namespace
}  // namespace halvorn
