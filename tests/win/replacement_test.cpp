// The writer of installed files and the replacement decision on real files: attempts, attribute
// mask, stamps, verification, and a file held by another process scheduled for replacement at
// restart (the system's list of pending renames is saved and put back).
#include "install/replacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "operations/pending_operations_rules.h"
#include "pending_renames_support.h"
#include "platform/file_handle.h"
#include "platform/system_paths.h"
#include "startup/payload.h"
#include "startup/script_reader.h"
#include "system/file.h"
#include "system/file_system.h"
#include "system/registry.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::exists;
using test::HeldFile;
using test::readWholeFile;
using test::ScratchFolder;

constexpr const char* kCouldNotWrite = "Could not write";
// The entry's attribute mask without the archive bit, which Wine reports for every file.
constexpr uint32_t kMaskWithoutArchive = 0x1107;

void writeBytes(const String& path, const std::string& bytes) {
    std::ofstream(path.c_str(), std::ios::binary) << bytes;
}

DateTime dateTime(int y, int mo, int d, int h, int mi, int s) {
    DateTime t;
    t.set(mo, d, y);
    t.setTime(h, mi, s);
    return t;
}

// A run with only what the writer and the decision read: the options, language string 31 and
// the logs. The pending-rename list is put back as it was.
class ReplacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageTable& table = session_.records().languages;
        table.names = {"English"};
        table.strings.assign(32, std::vector<String>{""});
        table.strings[31] = {kCouldNotWrite};
        table.current = 0;
    }

    void setFlag(ProductFlag f) { session_.settings().productFlags |= flagBit(f); }
    bool write(const String& path, const std::string& data, const FileStamp& stamp, int32_t attributes,
               bool existedBefore, bool& scheduled) {
        return writeInstalledFile(run_, path, data.data(), static_cast<int32_t>(data.size()), stamp, sink_,
                                  attributes, existedBefore, scheduled);
    }

    ScratchFolder scratch_{"replace"};
    Session session_;
    InstallRun run_{session_};
    String sink_;
    test::SavedPendingRenames savedPending_;
};

TEST_F(ReplacementTest, WrittenFileGetsStampAndMaskedAttributes) {
    const String path = scratch_ / "new.bin";
    bool scheduled = true;
    ASSERT_TRUE(write(path, std::string("abc\0def", 7), FileStamp{2021, 6, 15, 13, 45, 30}, 0x2 | 0x80 | 0x10,
                      false, scheduled));
    EXPECT_FALSE(scheduled);
    EXPECT_EQ(readWholeFile(path), std::string("abc\0def", 7));
    FileInfo info;
    ASSERT_TRUE(fileInfo(path, info));
    EXPECT_EQ(info.lastWriteTime.compare(dateTime(2021, 6, 15, 13, 45, 30)), 0)
        << info.lastWriteTime.format().c_str();
    EXPECT_EQ(info.creationTime.compare(dateTime(2021, 6, 15, 13, 45, 30)), 0)
        << info.creationTime.format().c_str();
    // Hidden is set; 0x80 and 0x10 (outside the mask) are ignored.
    EXPECT_EQ(static_cast<uint32_t>(attributes(path.c_str())) & (kMaskWithoutArchive | 0x90u), 0x2u);
    EXPECT_TRUE(sink_.empty());

    // Without a time of day the stamp is left to the system; -1 leaves the attributes alone.
    const String plain = scratch_ / "plain.bin";
    ASSERT_TRUE(write(plain, "x", FileStamp{2021, 6, 15, -1, 0, 0}, -1, false, scheduled));
    ASSERT_TRUE(fileInfo(plain, info));
    EXPECT_GT(info.lastWriteTime.compare(dateTime(2025, 1, 1, 0, 0, 0)), 0);
    EXPECT_NE(attributes(plain.c_str()) & 0x20, 0);
}

TEST_F(ReplacementTest, AttributesOfAnExistingReadOnlyFileFollowTheEntry) {
    // Option bit 19 lets the second attempt in where the system refuses a read-only file (Wine
    // run by root lets the first one in already, so the retry itself is not seen here).
    setFlag(ProductFlag::ClearAttributesOnRetry);
    const String path = scratch_ / "locked.txt";
    writeBytes(path, "old");
    ASSERT_TRUE(setReadOnly(path, true));
    bool scheduled = true;
    EXPECT_TRUE(write(path, "new", FileStamp{}, 0x2, true, scheduled));
    EXPECT_FALSE(scheduled);
    EXPECT_EQ(readWholeFile(path), "new");
    EXPECT_EQ(static_cast<uint32_t>(attributes(path.c_str())) & kMaskWithoutArchive, 0x2u);
    EXPECT_TRUE(sink_.empty());
}

TEST_F(ReplacementTest, HeldFileThatExistedIsScheduledForRestart) {
    const String path = scratch_ / "in use.dll";
    writeBytes(path, "old contents");
    HeldFile held(path, scratch_ / "held.marker");
    bool scheduled = false;
    EXPECT_FALSE(write(path, "new contents", FileStamp{}, -1, true, scheduled));
    ASSERT_TRUE(scheduled);
    EXPECT_TRUE(session_.settings().has(ProductFlag::RestartNeeded));
    EXPECT_TRUE(sink_.empty());
    const String& log = run_.operationLog;
    EXPECT_TRUE(log.startsWith((String("\r\n") + kCouldNotWrite + " " + path + "\r\n").c_str()))
        << log.c_str();
    EXPECT_TRUE(
        log.contains((String("\"") + path + "\" was successfully registered for replacement.\r\n").c_str()))
        << log.c_str();
    EXPECT_TRUE(log.endsWith("Reboot will be required.\r\n\r\n"));

    // The temporary file holds the new data and is named in the system's list as the source of
    // a rename onto the destination.
    const int32_t at = log.findText("Temporary file is \"");
    ASSERT_GE(at, 0);
    const int32_t start = at + 19;
    const String temp = log.substr(start, log.find('"', start) - start);
    EXPECT_EQ(readWholeFile(temp), "new contents");
    std::vector<String> items;
    ASSERT_TRUE(test::readPendingRenames(items));
    bool found = false;
    for (size_t i = 0; i + 1 < items.size(); i += 2)
        found = found || (pendingRenamePath(items[i]).compareNoCase(temp.c_str()) == 0 &&
                          pendingRenamePath(items[i + 1]).compareNoCase(path.c_str()) == 0);
    EXPECT_TRUE(found);
    std::error_code ignored;
    std::filesystem::remove(temp.c_str(), ignored);
}

TEST_F(ReplacementTest, HeldNewFileIsReportedNotScheduled) {
    const String path = scratch_ / "new but held.dll";
    writeBytes(path, "someone else's");
    HeldFile held(path, scratch_ / "held.marker");
    std::vector<String> before;
    test::readPendingRenames(before);
    bool scheduled = true;
    EXPECT_FALSE(write(path, "data", FileStamp{}, -1, false, scheduled));
    EXPECT_FALSE(scheduled);
    EXPECT_FALSE(session_.settings().has(ProductFlag::RestartNeeded));
    EXPECT_TRUE(run_.operationLog.empty());
    EXPECT_TRUE(sink_.startsWith((String("\r\n") + kCouldNotWrite + " " + path + "\r\n").c_str()))
        << sink_.c_str();
    EXPECT_FALSE(sink_.contains("registered"));
    std::vector<String> after;
    test::readPendingRenames(after);
    EXPECT_EQ(after, before);
}

TEST_F(ReplacementTest, VerifiedWrites) {
    setFlag(ProductFlag::VerifyWrites);
    bool scheduled = false;
    const String path = scratch_ / "verified.bin";
    EXPECT_TRUE(write(path, std::string(10000, 'v'), FileStamp{}, -1, false, scheduled));
    EXPECT_TRUE(sink_.empty());
    // The null device takes every write and reads back nothing: verification fails three times.
    EXPECT_FALSE(write("NUL", "data", FileStamp{}, -1, true, scheduled));
    EXPECT_FALSE(scheduled);
    EXPECT_EQ(sink_, String(kCouldNotWrite) + " NUL\r\n\r\n\r\n");
    EXPECT_TRUE(run_.operationLog.empty());
}

TEST_F(ReplacementTest, DecisionReadsStampAndVersionOfTheExistingFile) {
    const String fixture = test::besideTestProgram("versioned_fixture.exe");  // FileVersion 5, 1, 2600, 0
    const String dest = scratch_ / "fixture.dll";
    ASSERT_TRUE(copyFile(fixture, 0, dest));
    ASSERT_TRUE(setFileModifiedTime(dest, dateTime(2022, 2, 2, 12, 0, 0)));
    struct Case {
        int32_t kind;
        const char* version;
        FileStamp stamp;
        bool write;
        const char* log;
    };
    const Case cases[] = {
        {9,
         "5.1.2600.0",
         {2030, 1, 1, 0, 0, 0},
         false,
         " was not installed because its version is not newer.\r\n"},
        {6,
         "5.1.2601",
         {2022, 2, 2, 12, 0, 0},
         false,
         " was not installed because its date is not newer.\r\n"},
        {7, "5.2", {2022, 2, 2, 12, 0, 1}, true, " is out of date and will be replaced.\r\n"},
        {1, "", {2022, 2, 2, 12, 0, 0}, false, " is up to date.\r\n"},
        {0, "", {2000, 1, 1, 0, 0, 0}, true, ""},
    };
    for (const Case& c : cases) {
        run_.operationLog.clear();
        run_.uninstallFiles.clear();
        ArchiveEntry e;
        e.kind = c.kind;
        e.text = c.version;
        e.stamp = c.stamp;
        const ReplacementDecision d = decideReplacement(run_, e, dest);
        EXPECT_EQ(d.write, c.write) << c.kind << " " << c.version;
        EXPECT_EQ(d.existed, c.kind != 0) << c.kind;
        EXPECT_EQ(run_.operationLog, (*c.log ? dest + c.log : String())) << c.kind << " " << c.version;
        // A kind-9 file kept for its version is still removed by the uninstaller.
        EXPECT_EQ(run_.uninstallFiles.text().contains(dest.c_str()), c.kind == 9) << c.kind;
    }
    ArchiveEntry missing;
    missing.kind = 6;
    missing.text = "1.0";
    const ReplacementDecision d = decideReplacement(run_, missing, scratch_ / "absent.dll");
    EXPECT_TRUE(d.write);
    EXPECT_FALSE(d.existed);
}

}  // namespace
}  // namespace halvorn
