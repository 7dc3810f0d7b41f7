// Batch file text: pause lines, the preamble, line breaks, joined batch texts, the interpreter's
// command line and captured output in the log.
#include "operations/batch_rules.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// A line goes when it holds only the word pause in any letter case, with blanks around it and at
// most one @ before it, so "@@pause" and "pause." stay. CR, LF, CR LF and LF CR each count as one
// break. Every kept line leaves with CR LF, even a last line that had no break.
TEST(RemovePauseLines, DropsOnlyLinesThatArePause) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"PAUSE", ""},
        {"echo a\r\npause\r\necho b", "echo a\r\necho b\r\n"},
        {"@PAUSE\n  @ \tPaUsE \t\n\tpause", ""},
        {"a\rpause\n\rb\n\r", "a\r\nb\r\n"},     // CR, LF CR and a final break end lines
        {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},        // empty lines are kept
        {"  echo  x  \r\n", "  echo  x  \r\n"},  // kept lines stay as they were
        {"pause now\r\n@@pause\r\nrem pause\r\npause.", "pause now\r\n@@pause\r\nrem pause\r\npause.\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(removePauseLines(c.text).std(), c.expected) << c.text;
}

// Blanks and line breaks alone make a text blank. One other character is enough to make it count,
// whatever surrounds it.
TEST(BatchText, BlankTexts) {
    EXPECT_TRUE(isBlankBatchText(""));
    EXPECT_TRUE(isBlankBatchText(" \t\r\n"));
    EXPECT_FALSE(isBlankBatchText(" x "));
}

// The values differ from each other, so two swapped lines in the preamble make the comparison
// fail. Tests that need another form change a copy of this set.
BatchValues sampleValues() {
    BatchValues v;
    // The small drive letter is needed: InstallDir keeps it as written, while InstallDrive comes
    // out as "C:".
    v.folder = "c:\\Apps\\Demo";
    v.uninstallDir = "c:\\Apps\\Demo\\uninst";
    // An empty value still gets its line, "SET SharedDir=". Only an empty folder drops lines, as
    // FolderAndDriveForms checks.
    v.sharedDir = "";
    // A file in a drive's root: InstallerDir must keep the backslash, "D:\", because "D:" alone
    // means the current directory of that drive. In a deeper folder the last backslash is cut.
    v.installerPath = "D:\\setup.exe";
    v.systemDir = "C:\\windows\\system32";
    v.deviceDir = "C:\\windows\\inf";
    v.mediaDir = "C:\\windows\\Media";
    v.favoritesDir = "F1";
    v.favoritesAllDir = "F2";
    v.fontDir = "C:\\windows\\Fonts";
    v.desktopDir = "D1";
    v.desktopAllDir = "D2";
    v.documentDir = "M1";
    v.documentAllDir = "M2";
    v.programsDir = "C:\\Program Files";
    v.startMenuDir = "S1";
    v.startMenuAllDir = "S2";
    v.smProgramsDir = "P1";
    v.smProgramsAllDir = "P2";
    v.startupDir = "U1";
    v.startupAllDir = "U2";
    v.bootDrive = "C:";
    v.commonDir = "C:\\Program Files\\Common Files";
    v.inetpub = "c:\\Inetpub\\wwwroot";
    v.appDataDir = "A1";
    v.appDataAllDir = "A2";
    v.version = "1.0";
    return v;
}

// The 27 values give 31 SET lines: the folder also yields its drive, and the installer's path
// yields four lines (path, folder, file name, drive). With "@echo off" that makes 32.
TEST(BatchPreamble, ThirtyTwoLinesInOrder) {
    EXPECT_EQ(batchPreamble(sampleValues()).std(),
              "@echo off\r\n"
              "SET InstallDir=c:\\Apps\\Demo\r\n"
              "SET InstallDrive=C:\r\n"
              "SET UninstallDir=c:\\Apps\\Demo\\uninst\r\n"
              "SET SharedDir=\r\n"
              "SET InstallerFilepath=D:\\setup.exe\r\n"
              "SET InstallerDir=D:\\\r\n"
              "SET InstallerFilename=setup.exe\r\n"
              "SET InstallerDrive=D:\r\n"
              "SET SystemDir=C:\\windows\\system32\r\n"
              "SET DeviceDir=C:\\windows\\inf\r\n"
              "SET MediaDir=C:\\windows\\Media\r\n"
              "SET FavoritesDir=F1\r\n"
              "SET FavoritesAllDir=F2\r\n"
              "SET FontDir=C:\\windows\\Fonts\r\n"
              "SET DesktopDir=D1\r\n"
              "SET DesktopAllDir=D2\r\n"
              "SET DocumentDir=M1\r\n"
              "SET DocumentAllDir=M2\r\n"
              "SET ProgramsDir=C:\\Program Files\r\n"
              "SET StartMenuDir=S1\r\n"
              "SET StartMenuAllDir=S2\r\n"
              "SET SMProgramsDir=P1\r\n"
              "SET SMProgramsAllDir=P2\r\n"
              "SET StartupDir=U1\r\n"
              "SET StartupAllDir=U2\r\n"
              "SET BootDrive=C:\r\n"
              "SET CommonDir=C:\\Program Files\\Common Files\r\n"
              "SET Inetpub=c:\\Inetpub\\wwwroot\r\n"
              "SET AppDataDir=A1\r\n"
              "SET AppDataAllDir=A2\r\n"
              "SET Version=1.0\r\n");
}

// A network path has no drive letter, so the drive lines stay but are empty.
TEST(BatchPreamble, FolderAndDriveForms) {
    BatchValues v = sampleValues();
    v.folder = "\\\\server\\share\\app";
    v.installerPath = "\\\\server\\share\\setup.exe";
    String text = batchPreamble(v);
    EXPECT_TRUE(text.contains("\r\nSET InstallDir=\\\\server\\share\\app\r\nSET InstallDrive=\r\n"));
    EXPECT_TRUE(text.contains("\r\nSET InstallerDir=\\\\server\\share\r\n"));
    EXPECT_TRUE(text.contains("\r\nSET InstallerDrive=\r\n"));

    // Without a folder both of its lines disappear, instead of being written empty, and
    // UninstallDir follows "@echo off" directly.
    v.folder = "";
    text = batchPreamble(v);
    EXPECT_FALSE(text.contains("SET InstallDir="));
    EXPECT_FALSE(text.contains("SET InstallDrive="));
    EXPECT_TRUE(text.startsWith("@echo off\r\nSET UninstallDir="));
}

TEST(BatchFileContent, NormalisedBreaksAndPauseLines) {
    const BatchValues v = sampleValues();
    const String preamble = batchPreamble(v);
    // Breaks are normalised and a final one is added even when pause lines are kept. The flag
    // decides only whether those lines go.
    EXPECT_EQ(batchFileContent(v, "a\nb\rc\n\rd", false).std(), preamble.std() + "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(batchFileContent(v, "a\r\npause\r\n", false).std(), preamble.std() + "a\r\npause\r\n");
    EXPECT_EQ(batchFileContent(v, "a\npause", true).std(), preamble.std() + "a\r\n");
}

// A CR LF is put between the two texts unless the first already ends in a break. A lone LF is
// enough and is not rewritten, so mixed breaks can remain here; batchFileContent evens them out
// later. An empty first text has no break at its end, hence the leading CR LF.
TEST(BatchText, CommandLineTextsAndInterpreterLine) {
    EXPECT_EQ(appendBatchCommands("copy a b", "del c").std(), "copy a b\r\ndel c");
    EXPECT_EQ(appendBatchCommands("copy a b\n", "del c").std(), "copy a b\ndel c");
    EXPECT_EQ(appendBatchCommands("", "del c").std(), "\r\ndel c");
    // Only the interpreter's path is quoted. What follows /c is passed as it is, so that the
    // interpreter itself sees the > and redirects the output to the log file.
    EXPECT_EQ(
        batchCommandLine("C:\\windows\\system32\\cmd.exe", "C:\\APPS\\SETUPBAT.BAT > C:\\APPS\\hs_batch.log")
            .std(),
        "\"C:\\windows\\system32\\cmd.exe\" /e:10000 /c C:\\APPS\\SETUPBAT.BAT > C:\\APPS\\hs_batch.log");
}

// Blanks and breaks at the end of the output are cut first, and if nothing remains the log is left
// untouched, without a heading. Otherwise the log's last line is ended if it was open, and an
// empty line, the heading, the output and another empty line follow. An empty log counts as an
// open line, so it starts with two breaks.
TEST(BatchOutput, AppendedToTheLog) {
    struct Case {
        const char* log;
        const char* output;
        const char* expected;
    } cases[] = {
        {"Done", "first\r\nsecond\r\n",
         "Done\r\n\r\nRunning Post-Installation Batch...\r\nfirst\r\nsecond\r\n\r\n"},
        {"Done\r\n", "only \t\r\n\r\n", "Done\r\n\r\nRunning Post-Installation Batch...\r\nonly\r\n\r\n"},
        {"", "x", "\r\n\r\nRunning Post-Installation Batch...\r\nx\r\n\r\n"},
        {"Done", " \r\n\t\n", "Done"},
        {"Done", "", "Done"},
    };
    for (const Case& c : cases) {
        // The function appends in place, so each case needs its own log.
        String log(c.log);
        appendBatchOutput(log, "Post-Installation Batch", c.output);
        EXPECT_EQ(log.std(), c.expected) << c.output;
    }
}

}  // namespace
}  // namespace halvorn
