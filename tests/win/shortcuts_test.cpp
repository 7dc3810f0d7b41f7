// Shell links on the real shell: the link object's fields written and read back, createShortcut's
// link names, folders, icons and working folders, a link started through the shell, a link that
// cannot be saved, and the crash guard of the root-shortcut step.
#include <gtest/gtest.h>

#include "install/shortcuts.h"
#include "platform/crash_guard.h"
#include "platform/process.h"
#include "platform/shell_link.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "system/processes.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::exists;
using test::ScratchFolder;

// OLE for the link object, as the installer's entry sets it up.
class ShellLinks : public ::testing::Test {
protected:
    void SetUp() override { platform::initializeOle(); }
    void TearDown() override { platform::uninitializeOle(); }
};

platform::ShellLinkFields readBack(const String& path) {
    platform::ShellLinkFields fields;
    EXPECT_TRUE(platform::readShellLink(path, fields)) << path.c_str();
    return fields;
}

TEST_F(ShellLinks, EveryFieldIsReadBackAsItWasWritten) {
    ScratchFolder dir("link");
    platform::ShellLinkFields written;
    written.target = test::besideTestProgram("exit_with.exe");
    written.arguments = "0 10 \"C:\\a b\\out.txt\"";
    written.workingDir = dir.path();
    written.iconFile = "C:\\windows\\system32\\shell32.dll";
    written.iconIndex = 3;
    platform::ShellLink link;
    ASSERT_TRUE(link.created());
    ASSERT_TRUE(link.set(written));
    ASSERT_TRUE(link.save(dir / "full.lnk"));
    EXPECT_EQ(readBack(dir / "full.lnk"), written);

    // Empty arguments and working folder are left unset and read back empty.
    platform::ShellLinkFields plain;
    plain.target = written.target;
    plain.iconFile = written.target;
    platform::ShellLink second;
    ASSERT_TRUE(second.set(plain));
    ASSERT_TRUE(second.save(dir / "plain.lnk"));
    EXPECT_EQ(readBack(dir / "plain.lnk"), plain);

    platform::ShellLinkFields none;
    EXPECT_FALSE(platform::readShellLink(dir / "missing.lnk", none));
}

TEST_F(ShellLinks, CreateShortcutNamesTheFileMakesItsFoldersAndFillsTheDefaults) {
    ScratchFolder dir("mklink");
    ShortcutTarget target;
    target.target = test::besideTestProgram("exit_with.exe");
    target.workingDir = "  C:  ";  // a bare drive gets its root back
    String linkFile;
    ASSERT_TRUE(createShortcut(dir / "Sub\\Deeper\\Run", target, linkFile));
    EXPECT_EQ(linkFile, dir / "Sub\\Deeper\\Run.LNK");
    ASSERT_TRUE(exists(linkFile));
    platform::ShellLinkFields fields = readBack(linkFile);
    EXPECT_EQ(fields.target, target.target);
    EXPECT_EQ(fields.iconFile, target.target);  // no icon: the target's own
    EXPECT_EQ(fields.iconIndex, 0);
    EXPECT_EQ(fields.workingDir, "C:\\");
    EXPECT_EQ(fields.arguments, "");

    target.icon = "C:\\product\\app.ico";
    target.workingDir = dir.path() + "\\";  // one trailing backslash goes
    target.arguments = "--quiet";
    ASSERT_TRUE(createShortcut(dir / "Named.lnk", target, linkFile));
    EXPECT_EQ(linkFile, dir / "Named.lnk");  // no second extension
    fields = readBack(linkFile);
    EXPECT_EQ(fields.iconFile, "C:\\product\\app.ico");
    EXPECT_EQ(fields.workingDir, dir.path());
    EXPECT_EQ(fields.arguments, "--quiet");
}

TEST_F(ShellLinks, ALinkOpenedThroughTheShellRunsItsTargetWithArgumentsAndWorkingFolder) {
    ScratchFolder dir("runlink");
    ScratchFolder work("runlink-cwd");
    const String marker = dir / "ran.txt";
    ShortcutTarget target;
    target.target = test::besideTestProgram("exit_with.exe");
    target.arguments = String("0 0 \"") + marker + "\"";
    target.workingDir = work.path();
    String linkFile;
    ASSERT_TRUE(createShortcut(dir / "Run", target, linkFile));
    ASSERT_TRUE(shellOpen(linkFile, String(), String(), String(), platform::ShowNormal));
    for (int waited = 0; waited < 20000 && !exists(marker); waited += 50) platform::sleepMs(50);
    platform::sleepMs(100);
    EXPECT_EQ(test::readWholeFile(marker), work.path().std());
}

// The root shortcut's step itself (whether a drive is a USB stick is the system's to say, and Wine
// calls none so): placeholders and variables in its name, the log line and the record.
TEST_F(ShellLinks, TheRootShortcutIsNamedLoggedAndRecorded) {
    ScratchFolder dir("rootlink");
    Session session;
    session.options.productName = "Demo";
    session.script.settings.productFlags = flagBit(ProductFlag::DetailedLog);
    session.variables.displayVersion = "2.0";
    session.options.installDir = dir.path();
    const String tag = String::fromInt(_getpid());
    session.script.records.rootShortcutTarget = "%InstallDir%\\run.exe";
    session.script.records.rootShortcutName = String("<product> %Version% ") + tag;
    InstallRun run(session);
    run.installDrive = 'C';
    createRootShortcut(run);
    const String link = String("C:\\Demo 2.0 ") + tag + ".lnk";
    ASSERT_TRUE(exists(link)) << run.errorLog.c_str() << run.operationLog.c_str();
    const platform::ShellLinkFields fields = readBack(link);
    std::filesystem::remove(link.c_str());
    EXPECT_EQ(fields.target, dir / "run.exe");
    EXPECT_EQ(fields.workingDir, "");
    EXPECT_EQ(run.operationLog, String("Root Shortcut(Demo 2.0 ") + tag + ") >>> " + link + "\r\n");
    EXPECT_EQ(run.uninstallFiles.text(), link + "\r\n");
    EXPECT_EQ(run.errorLog, "");
}

// A link that cannot be saved is reported in the error log with its path and the system's reason;
// the record's other shortcuts and the next records are still made.
TEST_F(ShellLinks, AFailedShortcutIsReportedAndThePhaseGoesOn) {
    ScratchFolder dir("faillink");
    Session session;
    session.options.productName = "Demo";
    session.options.installDir = dir.path();
    session.options.automaticMode = true;  // no waits between steps
    session.script.settings.productFlags = flagBit(ProductFlag::DetailedLog);
    ShortcutRecord bad;
    bad.target = "%InstallDir%\\run.exe";
    bad.fromScript = 1;
    bad.name = "Run";
    bad.extraFolder = dir / "Links\\?bad";  // no folder can be named so
    ShortcutRecord good = bad;
    good.extraFolder = dir / "Links";
    session.script.records.shortcuts = {bad, good};
    InstallRun run(session);
    createShortcuts(run);
    const String badLink = dir / "Links\\?bad\\Run.LNK";
    const String goodLink = dir / "Links\\Run.LNK";
    const String report = LanguageString(session, StringId::CouldNotWrite) + " " + badLink + "\r\n";
    EXPECT_EQ(run.errorLog.findText(report.c_str()), 0) << run.errorLog.c_str();
    EXPECT_TRUE(run.errorLog.endsWith("\r\n\r\n"));
    EXPECT_EQ(readBack(goodLink).target, dir / "run.exe");
    EXPECT_EQ(run.operationLog, String("\r\nShortcut(Run) >>> ") + goodLink + "\r\n");
    EXPECT_EQ(run.uninstallFiles.text(), goodLink + "\r\n~" + dir / "Links" + "\r\n");  // "~": a folder
}

int g_guardedRuns = 0;

TEST(CrashGuard, ACrashEndsTheGuardedStepAndTheProgramGoesOn) {
    const auto crash = [](void*) {
        ++g_guardedRuns;
        *static_cast<volatile int*>(nullptr) = 1;
        ++g_guardedRuns;  // never reached
    };
    g_guardedRuns = 0;
    EXPECT_FALSE(platform::runCrashGuarded(crash, nullptr));
    EXPECT_EQ(g_guardedRuns, 1);
    // A second crash is caught as well, and a step without one runs to its end.
    EXPECT_FALSE(platform::runCrashGuarded(crash, nullptr));
    int value = 0;
    EXPECT_TRUE(platform::runCrashGuarded([](void* v) { *static_cast<int*>(v) = 7; }, &value));
    EXPECT_EQ(value, 7);
}

}  // namespace
}  // namespace halvorn
