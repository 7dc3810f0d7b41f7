// The batch runner with the real command interpreter: the batch file and its preamble, pause
// lines, captured output in the log, the interpreter's path, the drive-root batch, the files that
// must not be followed, and the folder rights.
#include <gtest/gtest.h>

#include <vector>

#include "core/path.h"
#include "install/folder_rights.h"
#include "operations/batch_runner.h"
#include "platform/process.h"
#include "platform/system_paths.h"
#include "startup/session.h"
#include "startup/variables.h"
#include "system/system_folders.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::exists;
using test::readWholeFile;
using test::ScopedEnvironment;
using test::ScratchFolder;

// Cuts only at CR LF pairs, so a lone \r or \n stays inside its piece, where the preamble test can
// find it. "a\r\n\r\nb\r\n" gives "a", an empty string and "b": empty lines in the middle count,
// while the final line break adds no empty entry.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The body moves start past the pair before the loop expression searches again, so the same
    // pair is not found twice.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Gives each test a scratch folder that doubles as the installation directory and, in nearly all
// runs, as the folder the batch runs in. The third argument of runBatch is what the tests switch
// most: true runs the batch hidden and captures its output for the log, false runs it visibly with
// nothing captured.
class BatchRunner : public ::testing::Test {
protected:
    BatchRunner() : dir_("batch") {
        session_.installDir() = dir_.path();
        session_.variables.uninstallSubdir = "uninst";
        session_.variables.sharedPath = "D:\\Shared";
        session_.variables.displayVersion = "2.5.1";
    }
    String at(const char* name) const { return dir_ / name; }
    // No trace of a run: neither the batch file nor the capture file.
    void expectCleanedUp(const String& folder) const {
        EXPECT_FALSE(exists(join(folder, "SETUPBAT.BAT")));
        EXPECT_FALSE(exists(join(folder, "hs_batch.log")));
    }

    ScratchFolder dir_;
    Session session_;
};

TEST_F(BatchRunner, BlankTextRunsNothing) {
    String log("kept");
    // The second text mixes spaces, a tab and both kinds of line end, so "blank" means whitespace
    // only and not just zero length. The run still counts as a success, and not even the heading
    // reaches the log.
    for (const char* text : {"", " \t\r\n \n"})
        EXPECT_TRUE(runBatch(session_, dir_.path(), true, text, "Label", log));
    EXPECT_EQ(log.std(), "kept");
    expectCleanedUp(dir_.path());
}

TEST_F(BatchRunner, PostInstallationOutputJoinsTheLog) {
    String log("Created folder X");
    ASSERT_TRUE(runBatch(session_, dir_.path(), true, "echo first line\necho second line\n",
                         "Post-Installation Batch", log));
    // The earlier text has no line end of its own. The runner adds two line breaks, the heading
    // built from the label, the captured lines and one closing line break. The same two breaks
    // appear when the log starts empty.
    EXPECT_EQ(
        log.std(),
        "Created folder X\r\n\r\nRunning Post-Installation Batch...\r\nfirst line\r\nsecond line\r\n\r\n");
    expectCleanedUp(dir_.path());

    // Silent batches and unlabelled or visible ones add nothing.
    String quiet("before\r\n");
    // Hidden and labelled, yet nothing is added: without captured output the heading is left out
    // too.
    ASSERT_TRUE(runBatch(session_, dir_.path(), true, "rem nothing to say", "Pre-Installation Batch", quiet));
    ASSERT_TRUE(runBatch(session_, dir_.path(), true, "echo unlabelled", nullptr, quiet));
    ASSERT_TRUE(runBatch(session_, dir_.path(), false, "echo visible>nul", "Upgrade Batch", quiet));
    EXPECT_EQ(quiet, "before\r\n");
    expectCleanedUp(dir_.path());
}

TEST_F(BatchRunner, HiddenBatchDropsPauseLinesInEverySpelling) {
    // A pause that survived would print its prompt into the captured output.
    String log;
    // The spellings vary the case, the @ prefix, the blanks around it and the line end, including
    // a bare \r after the last pause. "echo pause me" has to survive, because a line is dropped
    // only when pause is its whole command, not when the word merely occurs in it.
    const char* text =
        "echo one\r\nPAUSE\r\n@pause\r\n  @  Pause \t\r\npAuSe\n\tpause\recho two\r\necho pause me\r\n";
    ASSERT_TRUE(runBatch(session_, dir_.path(), true, text, "Reinstall Batch", log));
    EXPECT_EQ(log.std(), "\r\n\r\nRunning Reinstall Batch...\r\none\r\ntwo\r\npause me\r\n\r\n");
}

TEST_F(BatchRunner, BatchFileHoldsThePreambleOfThePrefixAndNormalisedText) {
    // The batch copies itself out before it is deleted.
    const String seen = at("seen.txt");
    // The lines are separated by \n, \r and \n\r. The expected list has no empty entry between the
    // last two commands, so \n\r must not turn into an empty line. The copy can use the bare name
    // SETUPBAT.BAT because the batch runs in its own folder.
    const String text =
        String("copy SETUPBAT.BAT \"") + seen + "\" >nul\nrem bare line feed\rrem bare return\n\rrem end";
    String log;
    ASSERT_TRUE(runBatch(session_, dir_.path(), false, text, nullptr, log));
    const std::string content = readWholeFile(seen);
    ASSERT_FALSE(content.empty());
    // The text above ends without a line break, so this one comes from the runner.
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
    for (const std::string& line : linesOf(content))
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare line break in: " << line;

    String self;
    ASSERT_TRUE(platform::programPath(self));
    // The whole file is compared, so a missing, additional or reordered line fails too. Most
    // values are asked from the running system, as they differ between machines; the fixture's own
    // settings and the program name are literals. FontDir is built from the Windows directory
    // instead of from SpecialFolder::Fonts, which checks it by a second route. The last four
    // entries are the batch's own commands after normalisation.
    const std::vector<std::string> expected = {
        "@echo off",
        "SET InstallDir=" + dir_.path().std(),
        std::string("SET InstallDrive=") + driveLetter(dir_.path()) + ":",
        "SET UninstallDir=" + dir_.path().std() + "\\uninst",
        "SET SharedDir=D:\\Shared",
        "SET InstallerFilepath=" + self.std(),
        "SET InstallerDir=" + directoryPart(self).std(),
        "SET InstallerFilename=win_tests.exe",
        std::string("SET InstallerDrive=") + driveLetter(self) + ":",
        "SET SystemDir=" + platform::systemDirectory().std(),
        "SET DeviceDir=" + specialFolder(SpecialFolder::DevicePath).std(),
        "SET MediaDir=" + specialFolder(SpecialFolder::Media).std(),
        "SET FavoritesDir=" + specialFolder(SpecialFolder::Favorites).std(),
        "SET FavoritesAllDir=" + specialFolder(SpecialFolder::CommonFavorites).std(),
        "SET FontDir=" + platform::windowsDirectory().std() + "\\Fonts",
        "SET DesktopDir=" + specialFolder(SpecialFolder::Desktop).std(),
        "SET DesktopAllDir=" + specialFolder(SpecialFolder::CommonDesktop).std(),
        "SET DocumentDir=" + specialFolder(SpecialFolder::Documents).std(),
        "SET DocumentAllDir=" + specialFolder(SpecialFolder::CommonDocuments).std(),
        "SET ProgramsDir=" + specialFolder(SpecialFolder::ProgramFiles).std(),
        "SET StartMenuDir=" + specialFolder(SpecialFolder::StartMenu).std(),
        "SET StartMenuAllDir=" + specialFolder(SpecialFolder::CommonStartMenu).std(),
        "SET SMProgramsDir=" + specialFolder(SpecialFolder::Programs).std(),
        "SET SMProgramsAllDir=" + specialFolder(SpecialFolder::CommonPrograms).std(),
        "SET StartupDir=" + specialFolder(SpecialFolder::Startup).std(),
        "SET StartupAllDir=" + specialFolder(SpecialFolder::CommonStartup).std(),
        std::string("SET BootDrive=") + bootDriveLetter() + ":",
        "SET CommonDir=" + specialFolder(SpecialFolder::CommonFiles).std(),
        "SET Inetpub=" + specialFolder(SpecialFolder::WebRoot).std(),
        "SET AppDataDir=" + specialFolder(SpecialFolder::AppData).std(),
        "SET AppDataAllDir=" + specialFolder(SpecialFolder::CommonAppData).std(),
        "SET Version=2.5.1",
        "copy SETUPBAT.BAT \"" + seen.std() + "\" >nul",
        "rem bare line feed",
        "rem bare return",
        "rem end",
    };
    EXPECT_EQ(linesOf(content), expected);
    // The prefix's folders, not fallbacks: these exist in every prefix.
    for (SpecialFolder f : {SpecialFolder::ProgramFiles, SpecialFolder::CommonFiles, SpecialFolder::Fonts,
                            SpecialFolder::AppData, SpecialFolder::CommonAppData, SpecialFolder::Desktop})
        EXPECT_TRUE(exists(specialFolder(f))) << specialFolder(f).c_str();
    expectCleanedUp(dir_.path());
}

TEST_F(BatchRunner, PreambleVariablesReachTheCommands) {
    String log;
    // A bare cd prints the current folder, which is how the output shows where the batch ran.
    ASSERT_TRUE(
        runBatch(session_, dir_.path(), true, "echo %InstallDir%;%SystemDir%;%Version%\r\ncd", "Label", log));
    EXPECT_EQ(log.std(), "\r\n\r\nRunning Label...\r\n" + dir_.path().std() + ";" +
                             platform::systemDirectory().std() + ";2.5.1\r\n" + dir_.path().std() +
                             "\r\n\r\n")
        << "and the batch runs in its folder";
}

TEST_F(BatchRunner, VisibleBatchKeepsPauseLinesExceptInAutomaticMode) {
    // The pause line follows the copy, so a kept one is seen in the copy; automatic mode drops it.
    const String seen = at("seen.bat");
    const String text = String("copy SETUPBAT.BAT \"") + seen + "\" >nul\r\npause\r\n";
    // The run is visible, so the automatic mode alone accounts for the missing line. A pause that
    // stayed in would also wait for a key and hold up the test.
    session_.options.automaticMode = true;
    String log;
    ASSERT_TRUE(runBatch(session_, dir_.path(), false, text, nullptr, log));
    const std::string content = readWholeFile(seen);
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.find("pause"), std::string::npos) << content;
}

TEST_F(BatchRunner, CommandInterpreterFromComspecOrCmd) {
    {
        // The value is expected back exactly as set, with no fallback to cmd.exe. The inner block
        // ends this setting before the next cases start.
        ScopedEnvironment comspec("COMSPEC", "C:\\custom\\shell.exe");
        EXPECT_EQ(commandInterpreterPath(), "C:\\custom\\shell.exe");
    }
    // Unset, empty and blank all lead to the bare name. The cast gives the list one element type;
    // a plain nullptr beside string literals would not compile here.
    for (const char* value : {static_cast<const char*>(nullptr), "", "  "}) {
        ScopedEnvironment comspec("COMSPEC", value);
        EXPECT_EQ(commandInterpreterPath(), "cmd.exe") << (value ? value : "(unset)");
    }
    // Stays in force for the run below, so that the fallback name is not only returned but also
    // starts a working interpreter.
    ScopedEnvironment unset("COMSPEC", nullptr);
    String log;
    ASSERT_TRUE(runBatch(session_, dir_.path(), true, "echo through cmd.exe", "Label", log));
    EXPECT_EQ(log.std(), "\r\n\r\nRunning Label...\r\nthrough cmd.exe\r\n\r\n");

    // An interpreter that cannot start fails the run; the batch file goes, the capture file stays.
    ScopedEnvironment broken("COMSPEC", (dir_ / "missing.exe").c_str());
    EXPECT_FALSE(runBatch(session_, dir_.path(), true, "echo never", "Label", log));
    // Checked file by file, since expectCleanedUp would demand that the capture file is gone as
    // well.
    EXPECT_FALSE(exists(at("SETUPBAT.BAT")));
    EXPECT_TRUE(exists(at("hs_batch.log")));
}

TEST_F(BatchRunner, SecondUninstallBatchRunsInTheDriveRoot) {
    const String root = drivePart(dir_.path());
    // Three characters, as in "C:\": the root keeps its backslash, which the expected text below
    // relies on.
    ASSERT_EQ(root.length(), 3) << root.c_str();
    const String seen = at("root.txt");
    String log;
    // The folder passed to runBatch, not the session's installation directory, must show up as
    // InstallDir. On drive C: the file then holds "C:\" from cd and "C:\;C:" from echo. The first
    // command creates the file with > and the second appends with >>. It lies in the scratch
    // folder, so the drive root is left without it.
    const String text =
        String("cd > \"") + seen + "\"\r\necho %InstallDir%;%InstallDrive%>> \"" + seen + "\"";
    ASSERT_TRUE(runBatch(session_, root, false, text, nullptr, log));
    EXPECT_EQ(readWholeFile(seen), root.std() + "\r\n" + root.std() + ";" + root.substr(0, 2).std() + "\r\n");
    expectCleanedUp(root);
}

TEST_F(BatchRunner, FilesAreCreatedNewNeverThroughWhatIsThere) {
    // A stale plain batch file is replaced.
    std::ofstream(at("SETUPBAT.BAT").c_str()) << "echo stale\r\n";
    String log;
    ASSERT_TRUE(runBatch(session_, dir_.path(), true, "echo fresh", "Label", log));
    EXPECT_EQ(log.std(), "\r\n\r\nRunning Label...\r\nfresh\r\n\r\n");
    expectCleanedUp(dir_.path());

    // A folder in the place of either file fails the run cleanly and is left alone.
    for (const char* name : {"SETUPBAT.BAT", "hs_batch.log"}) {
        // The folder blocks the creation of the file of the same name. In the second round the
        // batch file could be created, so the checks at the end of the loop also show that it is
        // taken away again when the capture file fails.
        std::filesystem::create_directory(at(name).c_str());
        String untouched;
        EXPECT_FALSE(runBatch(session_, dir_.path(), true, "echo x", "Label", untouched)) << name;
        EXPECT_EQ(untouched, "");
        EXPECT_TRUE(std::filesystem::is_directory(at(name).c_str())) << name;
        // Removes only an empty folder, so it must still be as it was made. It also clears the way
        // for the next round.
        std::filesystem::remove(at(name).c_str());
        EXPECT_FALSE(exists(at("SETUPBAT.BAT"))) << name;
        EXPECT_FALSE(exists(at("hs_batch.log"))) << name;
    }

    // A link planted in the batch file's place never leads the write to its target.
    const String target = at("target.txt");
    std::ofstream(target.c_str()) << "precious";
    std::error_code linkError;
    // The overload with an error code does not throw when the system refuses to create links, for
    // example for lack of a privilege; the test then only notes it.
    std::filesystem::create_symlink(target.c_str(), at("SETUPBAT.BAT").c_str(), linkError);
    if (linkError) {
        GTEST_LOG_(INFO) << "symbolic links not available here: " << linkError.message();
    } else {
        // The result is deliberately not checked: whether the run succeeds or fails, only the
        // target's contents matter.
        runBatch(session_, dir_.path(), true, "echo through the link", "Label", log);
        EXPECT_EQ(readWholeFile(target), "precious");
    }
}

TEST_F(BatchRunner, GrantFolderRightsLogsTheOutcome) {
    // The option is bit 50 of a 64-bit value, so the 1 has to be 64 bits wide before the shift; a
    // plain int cannot be shifted that far.
    constexpr uint64_t kGrant = uint64_t{1} << 50;
    String log;
    grantFolderRights(dir_.path(), 0, log);
    EXPECT_EQ(log.std(), "") << "only with the option";

    // Success ends the entry with one line break, while the failure below ends with two and
    // carries the system's text for the code.
    grantFolderRights(dir_.path(), kGrant, log);
    EXPECT_EQ(log.std(), ("Granting rights to directory \"" + dir_.path() + "\"...OK\r\n").std());

    log.clear();
    grantFolderRights(at("missing"), kGrant, log);
    EXPECT_EQ(log.std(), ("Granting rights to directory \"" + at("missing") +
                          "\"...FAILED code 3: " + platform::systemErrorText(3) + "\r\n\r\n")
                             .std());
}

}  // namespace
}  // namespace halvorn
