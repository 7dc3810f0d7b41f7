// Uninstall.DAT on disk: written from the run's messages and windows, read back into the tables an
// uninstallation shows its texts from, and the read failures the uninstaller reports.
#include "operations/uninstall_data_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_handle.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "system/file.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

class UninstallDataFileTest : public ::testing::Test {
protected:
    test::ScratchFolder scratch_{"uninstdat"};
    Session session_;
};

TEST_F(UninstallDataFileTest, WrittenMessagesAndWindowsComeBackAsTheUninstallersTables) {
    // Two languages; the second is the one the installation runs in.
    LanguageTable& table = session_.records().languages;
    table.names = {"Deutsch", "English"};
    table.strings.resize(81);
    for (int id : kUninstallMessageIds)
        table.strings[static_cast<size_t>(id)] = {"de", String::formatted("en %d", id)};
    table.strings[55][1] = "Remove\r\nall of it?";
    table.current = 1;
    session_.records().windows = {
        {"BeforeInstall", "", 0x1}, {"Both", "Title", 0x3}, {"", "Only title", 0x2}};

    UninstallFileList files;
    files.add("C:\\Apps\\Demo\\demo.exe", UninstallFile);
    ASSERT_TRUE(writeUninstallData(session_, scratch_.path(), files, ".dmo~!~Demo.File~!~open\r\n", ""));
    const std::string text = test::readWholeFile(scratch_ / "Uninstall.DAT");
    EXPECT_EQ(text.rfind("C:\\Apps\\Demo\\demo.exe\r\n\r\n\r\n[Strings]\r\n~10\r\nen 10\r\n~15\r\n", 0), 0u);
    // Only the windows meant for the uninstaller are written.
    EXPECT_NE(text.find("[AutoClose]\r\nBoth\tTitle\r\n\tOnly title\r\n\r\n\r\n[Associations]"),
              std::string::npos);
    EXPECT_EQ(text.find("BeforeInstall"), std::string::npos);
    EXPECT_EQ(text.find("[Firewall]"), std::string::npos);

    session_.records() = ScriptRecords();
    session_.records().windows = {{"FromScript", "", 0x2}};
    UninstallDataContents contents;
    ASSERT_EQ(readUninstallData(session_, scratch_ / "Uninstall.DAT", contents), FileErrorCode::Success);
    EXPECT_EQ(LanguageString(session_, StringId::UninstallingCaption).std(), "Remove\r\nall of it?");
    EXPECT_EQ(LanguageString(session_, StringId::NoButton).std(), "en 80");
    EXPECT_EQ(LanguageString(session_, StringId::CouldNotWrite).std(), "");  // not a message of the file
    EXPECT_EQ(session_.records().languages.current, 0);
    const std::vector<AutoCloseEntry>& windows = session_.records().windows;
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[1], (AutoCloseEntry{"Both", "Title", 0x2}));
    EXPECT_EQ(windows[2], (AutoCloseEntry{"", "Only title", 0x2}));
    ASSERT_EQ(contents.associations.size(), 1u);
    EXPECT_EQ(contents.associations[0].verb.std(), "open");
    ASSERT_FALSE(contents.fileList.empty());
    EXPECT_EQ(contents.fileList[0].std(), "C:\\Apps\\Demo\\demo.exe");
}

TEST_F(UninstallDataFileTest, ReadFailuresComeBackAsFileCodes) {
    UninstallDataContents contents;
    EXPECT_EQ(readUninstallData(session_, scratch_ / "Uninstall.DAT", contents), FileErrorCode::NotFound);
    EXPECT_EQ(readUninstallData(session_, scratch_ / "missing\\Uninstall.DAT", contents),
              FileErrorCode::DirectoryNotFound);
    EXPECT_FALSE(writeUninstallData(session_, scratch_ / "missing", UninstallFileList(), "", ""));

    // An empty file is a file without records.
    const String empty = scratch_ / "empty.DAT";
    {
        File file;
        ASSERT_EQ(file.open(empty, File::CreateAlways), FileErrorCode::Success);
    }
    EXPECT_EQ(readUninstallData(session_, empty, contents), FileErrorCode::Success);
    EXPECT_TRUE(contents.fileList.empty() && contents.strings.empty() && contents.windows.empty());

    // 2 GiB is too large; the file is sparse, so nothing of that size is written.
    const String large = scratch_ / "large.DAT";
    {
        File file;
        ASSERT_EQ(file.open(large, File::CreateAlways), FileErrorCode::Success);
        ASSERT_TRUE(
            platform::setFilePosition(file.handle(), int64_t{1} << 31, platform::SeekOrigin::Begin, nullptr));
        ASSERT_TRUE(platform::setEndOfFile(file.handle()));
    }
    EXPECT_EQ(readUninstallData(session_, large, contents), FileErrorCode::TooLarge);
}

}  // namespace
}  // namespace halvorn
