// Starting real programs, the shell's execute service, the administrator check, ownership and
// access lists, and the restart request, under the real system.
#include <gtest/gtest.h>

#include "platform/file_handle.h"
#include "platform/security.h"
#include "platform/system_paths.h"
#include "system/error_display.h"
#include "system/file_system.h"
#include "system/processes.h"
#include "system/system_info.h"
#include "ui/automation.h"
#include "ui/message_box.h"
#include "ui/shutdown_request.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::besideTestProgram;
using test::readWholeFile;
using test::ScratchFolder;

String quoted(const String& path) {
    return String("\"") + path + "\"";
}

// Automation recording into a scratch file for the test's duration.
class AutomationRecord {
public:
    explicit AutomationRecord(const ScratchFolder& dir) : path_(dir / "ui.txt") {
        ui::Automation::instance().configure(path_, String());
    }
    ~AutomationRecord() { ui::Automation::instance().configure(String(), String()); }
    std::string text() const { return readWholeFile(path_); }

private:
    String path_;
};

TEST(RunProcess, ResultValues) {
    ScratchFolder dir("run");
    const String tool = quoted(besideTestProgram("exit_with.exe"));
    struct Case {
        const char* name;
        String commandLine;
        uint32_t flags;
        uint32_t expected;
    } cases[] = {
        {"waited", tool + " 3", RunWait, 3},
        {"waited with messages", tool + " 3 300", RunWait | RunPumpMessages, 3},
        {"large code", tool + " 0xC0000005", RunWait, 0xC0000005u},
        {"not waited", tool + " 3 200", 0, kRunNotWaited},
        {"hidden, high priority, new console", tool + " 7",
         RunWait | RunHidden | RunHighPriority | RunNewConsole, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(runProcess(c.commandLine, c.flags), c.expected) << c.name;
}

TEST(RunProcess, WorkingDirectoryIsTheGivenOneOrTheCallers) {
    ScratchFolder dir("cwd");
    const String tool = quoted(besideTestProgram("exit_with.exe"));
    const String given = dir / "given.txt";
    EXPECT_EQ(runProcess(tool + " 0 0 " + quoted(given), RunWait, dir.path()), 0u);
    EXPECT_EQ(readWholeFile(given), dir.path().std());

    const String inherited = dir / "inherited.txt";
    EXPECT_EQ(runProcess(tool + " 0 0 " + quoted(inherited), RunWait, String()), 0u);
    EXPECT_EQ(readWholeFile(inherited), currentDirectory().std());
}

TEST(RunProcess, FailureToStart) {
    ScratchFolder dir("fail");
    AutomationRecord record(dir);
    const String missing = quoted(dir / "missing.exe") + " /x";

    EXPECT_EQ(runProcess(missing, RunWait), kRunStartFailed);
    EXPECT_EQ(platform::lastError(), platform::ErrorFileNotFound);
    EXPECT_EQ(record.text(), "") << "no message without the flag";

    // Without a display (the entry installs one) nothing is shown; with it, the box of the user
    // interface.
    EXPECT_EQ(runProcess(missing, RunWait | RunShowFailure), kRunStartFailed);
    EXPECT_EQ(record.text(), "");
    setErrorDisplay(&ui::showLibraryError);
    EXPECT_EQ(runProcess(missing, RunWait | RunShowFailure), kRunStartFailed);
    setErrorDisplay(nullptr);
    EXPECT_EQ(platform::lastError(), platform::ErrorFileNotFound) << "the box keeps the error";
    const std::string ui = record.text();
    EXPECT_NE(ui.find("[messagebox]\r\nicon=error\r\nbuttons=ok\r\ncaption=Error\r\n"), std::string::npos)
        << ui;
    EXPECT_NE(
        ui.find("text=Unable to create process:\\r\\n" + ui::Automation::escape(missing).std() + "\r\n"),
        std::string::npos)
        << ui;

    EXPECT_EQ(runProcess(String(), RunWait | RunShowFailure), kRunStartFailed);
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);
}

TEST(ShellOpen, RunsAProgramAndReportsFailures) {
    ScratchFolder dir("shell");
    const String mark = dir / "mark.txt";
    ASSERT_TRUE(shellOpen(besideTestProgram("exit_with.exe"), String("0 0 ") + quoted(mark), dir.path(),
                          "open", platform::ShowHidden));
    EXPECT_EQ(platform::lastError(), 0u);
    for (int i = 0; i < 200 && !test::exists(mark); ++i) platform::sleepMs(25);
    EXPECT_EQ(readWholeFile(mark), dir.path().std()) << "started in the given folder";

    EXPECT_FALSE(shellOpen(dir / "missing.exe", String(), String(), String(), platform::ShowHidden));
    EXPECT_FALSE(shellOpen(String(), String(), String(), String(), platform::ShowHidden));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);
}

TEST(Security, AdministratorCheckAnswersWithoutTheDefault) {
    // The prefix's user belongs to the Administrators group; the answer comes from the access
    // check, not from the fallback.
    EXPECT_TRUE(isAdministrator(UnknownRights::AssumeNotAdministrator));
    EXPECT_TRUE(isAdministrator(UnknownRights::AssumeAdministrator));
}

TEST(Security, OwnershipAndEveryoneFullAccess) {
    ScratchFolder dir("acl");
    const String file = dir / "data.txt";
    ASSERT_EQ(writeWholeFile(file, String("data")), FileErrorCode::Success);

    EXPECT_EQ(takeOwnership(file), 0u);
    bool owned = false;
    ASSERT_TRUE(platform::ownedByProcessUser(file.c_str(), platform::SecurityObjectFile, owned));
    EXPECT_TRUE(owned);

    uint32_t before = 0;
    ASSERT_TRUE(platform::everyoneAllowedAccess(file.c_str(), platform::SecurityObjectFile, before));
    EXPECT_EQ(grantEveryoneFullAccess(file), 0u);
    uint32_t after = 0;
    ASSERT_TRUE(platform::everyoneAllowedAccess(file.c_str(), platform::SecurityObjectFile, after));
    // Stored as generic all, or mapped to the file's rights: reading, writing and running at least.
    constexpr uint32_t kReadWriteExecute = 0x1201BF;
    EXPECT_TRUE(after == 0x10000000u || (after & kReadWriteExecute) == kReadWriteExecute)
        << std::hex << before << " -> " << after;

    EXPECT_EQ(grantEveryoneFullAccessToFolder(dir.path()), 0u);
    ASSERT_TRUE(platform::everyoneAllowedAccess(dir.path().c_str(), platform::SecurityObjectFile, after));
    EXPECT_NE(after, 0u);

    EXPECT_EQ(grantEveryoneFullAccessToFolder(dir / "missing"), platform::ErrorPathNotFound);
    EXPECT_NE(takeOwnership(dir / "missing"), 0u);
}

TEST(Security, TheUninstallFolderIsClosedToEveryoneButAdministrators) {
    ScratchFolder dir("restricted");
    const String folder = dir / "Uninstall";
    ASSERT_TRUE(createFolder(folder));
    // The folder lets everyone write, as one below an open installation folder does.
    ASSERT_EQ(grantEveryoneFullAccessToFolder(folder), 0u);
    uint32_t everyone = 0;
    ASSERT_TRUE(platform::everyoneAllowedAccess(folder.c_str(), platform::SecurityObjectFile, everyone));
    EXPECT_NE(everyone & 0x2u, 0u) << std::hex << everyone;  // adding files
    EXPECT_EQ(platform::restrictFolderToAdministrators(folder.c_str()), 0u);
    ASSERT_TRUE(platform::everyoneAllowedAccess(folder.c_str(), platform::SecurityObjectFile, everyone));
    // Reading and running, stored as generic rights or mapped to the folder's: never adding files
    // or folders, writing attributes, deleting or changing the list. (Wine keeps the list as the
    // folder's mode bits: it shows neither the protection from the parent nor the entries of
    // Administrators and the system, only that everyone else may no longer write.)
    constexpr uint32_t kWriteRights = 0x40000000u /* generic write */ | 0x10000000u /* generic all */ | 0x2u |
                                      0x4u | 0x10u | 0x40u | 0x100u | 0x10000u | 0x40000u | 0x80000u;
    EXPECT_EQ(everyone & kWriteRights, 0u) << std::hex << everyone;
    EXPECT_NE(everyone, 0u);
    EXPECT_NE(platform::restrictFolderToAdministrators((dir / "missing").c_str()), 0u);
}

TEST(Shutdown, RestartIsRecordedNeverPerformed) {
    ScratchFolder dir("restart");
    AutomationRecord record(dir);
    ASSERT_TRUE(ui::requestShutdown(ShutdownRestart, ShutdownForce, kInstallationShutdownReason));
    const char* restartWithApps = platform::versionInfo().major >= 6 ? "kind=6" : "kind=2";
    ASSERT_TRUE(ui::requestShutdown(ShutdownRestartApplications, 0, kInstallationShutdownReason));
    EXPECT_EQ(record.text(), std::string("[restart]\r\nkind=2\r\noptions=0x1\r\nreason=0x80040002\r\n\r\n") +
                                 "[restart]\r\n" + restartWithApps +
                                 "\r\noptions=0x0\r\nreason=0x80040002\r\n\r\n");

    EXPECT_FALSE(ui::requestShutdown(7, 0, kInstallationShutdownReason));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);
}

}  // namespace
}  // namespace halvorn
