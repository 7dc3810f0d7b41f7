// Install.LOG on disk and how a finished run tells the user: the append with its retries while
// another process holds the file, one section per run, the question with the log path after
// errors, the completion message, and automatic mode. Message boxes are recorded, not shown.
#include "install/install_log.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/file_handle.h"
#include "startup/payload.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "system/file.h"
#include "ui/automation.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::exists;
using test::HeldFile;
using test::readWholeFile;
using test::ScratchFolder;

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(AppendToFile, AppendsAndWaitsForAHolder) {
    ScratchFolder dir("append");
    platform::setLastError(0);
    EXPECT_FALSE(appendToFile("", "x"));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidName);

    const String path = dir / "log.txt";
    ASSERT_TRUE(appendToFile(path, "one\r\n"));
    ASSERT_TRUE(appendToFile(path, "two\r\n"));
    EXPECT_EQ(readWholeFile(path), "one\r\ntwo\r\n");

    // Held without sharing for a while: the attempts go on until the holder lets go.
    HeldFile holder(path, dir / "marker");
    std::thread release([&holder] {
        platform::sleepMs(150);
        holder.release();
    });
    EXPECT_TRUE(appendToFile(path, "three\r\n"));
    release.join();
    EXPECT_EQ(readWholeFile(path), "one\r\ntwo\r\nthree\r\n");

    EXPECT_FALSE(appendToFile(dir / "no\\such\\folder\\log.txt", "x"));
}

class InstallLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageTable& table = session_.script.records.languages;
        table.names = {"English"};
        table.strings.assign(44, std::vector<String>{""});
        table.strings[40] = {"Errors occurred. See %s?"};
        table.strings[41] = {"Installation problems"};
        table.strings[42] = {"Demo is ready."};
        table.strings[43] = {"Installation complete."};
        table.current = 0;
        ScriptSettings& s = session_.script.settings;
        s.productFlags = flagBit(ProductFlag::UninstallSupport);
        s.productName = "Demo";
        s.displayVersion = "2.0";
        s.uninstallSubdir = "uninst";
        s.finishOpenFile = s.finishRunProgram = s.finishOpenItem = "";
        session_.options.installDir = dir_.path();
        session_.options.automaticMode = false;
        std::filesystem::create_directories((dir_ / "uninst").c_str());
        ui::Automation::instance().configure(records_, String());
    }
    void TearDown() override { ui::Automation::instance().configure(String(), String()); }
    std::string boxes() const { return exists(records_) ? readWholeFile(records_) : std::string(); }
    std::string log() const { return readWholeFile(logPath_); }

    ScratchFolder dir_{"installlog"};
    String records_ = dir_ / "ui.txt";
    String logPath_ = dir_ / "uninst\\Install.LOG";
    Session session_;
    InstallRun run_{session_};
};

TEST_F(InstallLogTest, ErrorsAskWithThePathAndEachRunAddsASection) {
    ui::Automation::instance().configure(records_, "no");
    EXPECT_EQ(installLogPath(run_), logPath_);
    run_.operationLog = "Deleted file: C:\\old.txt\r\n";
    run_.previousVersion = "1.5";
    run_.reinstalling = true;
    writeInstallLog(run_, LogOccasion::RunEnd, "Failed to write x\r\n\r\n");
    const std::string first = log();
    EXPECT_EQ(first.rfind("\r\nInstallation log for: Demo\r\nInstall date: ", 0), 0u) << first;
    for (const char* line :
         {"Install type: Reinstall\r\n", "Install location: ", "Installer version: 22.0\r\n",
          "Product version: 2.0\r\n", "Overwriting version: 1.5\r\n", "Operating system: Windows"})
        EXPECT_NE(first.find(line), std::string::npos) << line;
    EXPECT_NE(first.find("\r\n\r\nDeleted file: C:\\old.txt\r\n\r\nFailed to write x\r\n\r\n"),
              std::string::npos)
        << first;
    const std::string asked = boxes();
    EXPECT_NE(asked.find("icon=question"), std::string::npos) << asked;
    EXPECT_NE(asked.find("caption=Installation problems"), std::string::npos);
    EXPECT_NE(
        asked.find((String("text=Errors occurred. See ") + ui::Automation::escape(logPath_) + "?").c_str()),
        std::string::npos)
        << asked;
    EXPECT_NE(asked.find("answer=no"), std::string::npos);  // nothing opened

    // The crash path writes without asking, and adds a second section to the same file.
    writeInstallLog(run_, LogOccasion::Crash, "\r\nINSTALLER CRASHED!\r\nreport\r\n");
    EXPECT_EQ(occurrences(log(), "\r\nInstallation log for: Demo\r\n"), 2u);
    EXPECT_NE(log().find("Install type: New\r\n"), std::string::npos);
    EXPECT_EQ(boxes(), asked);
}

TEST_F(InstallLogTest, CompletionMessageAndWhenALogIsWritten) {
    // No errors and no option bit 6: the message only, no log.
    writeInstallLog(run_, LogOccasion::RunEnd, "");
    EXPECT_FALSE(exists(logPath_));
    const std::string shown = boxes();
    EXPECT_NE(shown.find("icon=information"), std::string::npos) << shown;
    EXPECT_NE(shown.find("caption=Installation complete."), std::string::npos);
    EXPECT_NE(shown.find("text=Demo is ready."), std::string::npos);

    // With option bit 6 the section ends with the completion sentence and an empty line.
    session_.script.settings.productFlags |= flagBit(ProductFlag::AlwaysWriteLog);
    writeInstallLog(run_, LogOccasion::RunEnd, "");
    EXPECT_TRUE(String(log()).endsWith("\r\n\r\nInstallation complete.\r\n\r\n")) << log();

    // Automatic mode and option bit 22 show nothing; the log is written all the same.
    std::filesystem::remove(records_.c_str());
    session_.options.automaticMode = true;
    writeInstallLog(run_, LogOccasion::RunEnd, "Failed\r\n\r\n");
    session_.options.automaticMode = false;
    session_.script.settings.productFlags |= flagBit(ProductFlag::NoCompletionMessage);
    writeInstallLog(run_, LogOccasion::RunEnd, "");
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(occurrences(log(), "Installation log for"), 3u);
}

TEST_F(InstallLogTest, CrashHookWritesTheReportIntoTheRunsLog) {
    CrashRecord record;
    record.code = 0xC0000005;
    record.address = 0x1234;
    record.registerBits = 64;
    EXPECT_EQ(onInstallerCrash(record, nullptr), 0);  // before the run exists: nothing to write to
    EXPECT_FALSE(exists(logPath_));

    run_.operationLog = "Deleted file: C:\\old.txt\r\n";
    run_.errorLog = "Could not write C:\\x\r\n\r\n";
    EXPECT_EQ(onInstallerCrash(record, &run_), 0);
    const std::string text = log();
    const size_t crashed = text.find("Could not write C:\\x\r\n\r\n\r\nINSTALLER CRASHED!\r\n");
    EXPECT_NE(crashed, std::string::npos) << text;
    EXPECT_NE(text.find("Install type: New\r\n"), std::string::npos);
    EXPECT_GT(text.size(), crashed + 60);  // the report follows
    EXPECT_EQ(boxes(), "");
    EXPECT_TRUE(run_.errorLog.contains("INSTALLER CRASHED!"));
}

}  // namespace
}  // namespace halvorn
