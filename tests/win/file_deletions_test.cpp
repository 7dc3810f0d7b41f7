// The deletions phase on real files: patterns relative to the installation directory, one line
// per file however many patterns match it, recursive lines, date and size conditions against the
// listing, protected attributes, and a file held by another process with and without deletion at
// restart (the system's pending-rename list is saved and put back).
#include "install/file_deletions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "operations/pending_operations.h"
#include "pending_renames_support.h"
#include "startup/payload.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "system/file.h"
#include "system/file_system.h"
#include "system/registry.h"
#include "ui/user_messages.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::exists;
using test::HeldFile;
using test::ScratchFolder;

void writeBytes(const String& path, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path.c_str()).parent_path());
    std::ofstream(path.c_str(), std::ios::binary) << std::string(size, 'x');
}

FileDeletion deletion(const char* patterns, int condition = 0, const char* value = "", int32_t flags = 0) {
    FileDeletion d;
    d.fileSpec = patterns;
    d.condition = static_cast<uint8_t>(condition);
    d.value = value;
    d.flags = flags;
    return d;
}

// A run whose installation directory is a scratch folder; the pending-rename list is put back
// afterwards.
class FileDeletionsTest : public ::testing::Test {
protected:
    void SetUp() override { session_.installDir() = scratch_.path(); }

    void run(std::vector<FileDeletion> deletions) {
        session_.records().deletions = std::move(deletions);
        runDeletions(run_);
    }
    String at(const char* relative) const { return scratch_ / relative; }

    ScratchFolder scratch_{"deletions"};
    Session session_;
    InstallRun run_{session_};
    test::SavedPendingRenames savedPending_;
};

TEST_F(FileDeletionsTest, PatternsRelativeToInstallDirEachFileOnce) {
    for (const char* name :
         {"a.tmp", "old1.tmp", "keep.txt", "Data\\x.bak", "Data\\y.old", "Data\\z.txt", "y.old"})
        writeBytes(at(name), 10);
    run({deletion("*.tmp;old*.tmp"), deletion("Data\\*.bak;*.old")});
    // One line per file, however many patterns matched it (the listing order is the system's).
    EXPECT_EQ(run_.operationLog.split("\n").size(), 4u) << run_.operationLog.c_str();
    for (const char* name : {"a.tmp", "old1.tmp", "Data\\x.bak", "Data\\y.old"}) {
        EXPECT_TRUE(run_.operationLog.contains((String("Deleted file: ") + at(name) + "\r\n").c_str()))
            << name;
        EXPECT_FALSE(exists(at(name))) << name;
    }
    EXPECT_TRUE(exists(at("keep.txt")));
    EXPECT_TRUE(exists(at("Data\\z.txt")));
    EXPECT_TRUE(exists(at("y.old")));  // the second pattern searched the first one's folder
    EXPECT_TRUE(run_.errorLog.empty());
    EXPECT_EQ(session_.progress.percent, 27);
}

TEST_F(FileDeletionsTest, RecursiveLinesVariablesAndProtectedFiles) {
    for (const char* name : {"logs\\a.log", "logs\\sub\\b.log", "logs\\sub\\deeper\\c.log",
                             "logs\\sub\\c.txt", "flat\\d.log", "flat\\sub\\e.log"})
        writeBytes(at(name), 10);
    ASSERT_TRUE(setAttributes(at("logs\\sub\\b.log"), 0x7));  // read-only, hidden, system
    // Only " /s" in lower case searches below; " /S" stays part of the name and matches nothing.
    run({deletion("%InstallDir%\\logs\\*.log /s"), deletion("%InstallDir%\\flat\\*.log /S")});
    EXPECT_FALSE(exists(at("logs\\a.log")));
    EXPECT_FALSE(exists(at("logs\\sub\\b.log")));
    EXPECT_FALSE(exists(at("logs\\sub\\deeper\\c.log")));
    EXPECT_TRUE(exists(at("logs\\sub\\c.txt")));
    EXPECT_TRUE(exists(at("flat\\d.log")));
    EXPECT_TRUE(exists(at("flat\\sub\\e.log")));
    EXPECT_TRUE(run_.operationLog.contains("Deleted file: "));
    EXPECT_FALSE(run_.operationLog.contains("flat"));

    // A recursive line below a folder with nothing to match is silent.
    run_.operationLog.clear();
    run({deletion("%InstallDir%\\missing\\*.log /s")});
    EXPECT_TRUE(run_.operationLog.empty());
}

TEST_F(FileDeletionsTest, DateAndSizeConditionsOnListedFiles) {
    auto stamped = [&](const char* name, int hour, int minute) {
        writeBytes(at(name), 10);
        DateTime t;
        t.set(6, 22, 2026);
        t.setTime(hour, minute, 0);
        EXPECT_TRUE(setFileModifiedTime(at(name), t));
    };
    stamped("late.dat", 23, 59);
    stamped("morning.dat", 11, 59);
    stamped("noon.dat", 12, 0);
    writeBytes(at("s100.bin"), 100);
    writeBytes(at("s99.bin"), 99);
    run({deletion("late.dat", 2, "2026-06-22"),  // dates only: the same day counts
         deletion("morning.dat;noon.dat", 2, "2026-06-22 12:00"), deletion("*.bin", 5, "100")});
    EXPECT_FALSE(exists(at("late.dat")));
    EXPECT_TRUE(exists(at("morning.dat")));
    EXPECT_FALSE(exists(at("noon.dat")));
    EXPECT_FALSE(exists(at("s100.bin")));
    EXPECT_TRUE(exists(at("s99.bin")));
}

TEST_F(FileDeletionsTest, HeldFileIsLoggedOrDeletedAtRestart) {
    const String held = at("held.dll");
    writeBytes(held, 10);
    HeldFile holder(held, at("held.marker"));
    run({deletion("held.dll")});
    EXPECT_TRUE(exists(held));
    EXPECT_TRUE(run_.operationLog.startsWith((String("Failed to delete file '") + held + "': ").c_str()))
        << run_.operationLog.c_str();
    EXPECT_TRUE(run_.operationLog.endsWith("\r\n\r\n"));
    EXPECT_FALSE(run_.has(ProductFlag::RestartNeeded));

    run_.operationLog.clear();
    run({deletion("held.dll", 0, "", DeleteAtRestart)});
    EXPECT_TRUE(run_.operationLog.startsWith(
        (String("File '") + held + "' will be deleted after rebooting: ").c_str()))
        << run_.operationLog.c_str();
    EXPECT_TRUE(run_.has(ProductFlag::RestartNeeded));
    EXPECT_TRUE(run_.errorLog.empty()) << run_.errorLog.c_str();
    bool listed = false;
    for (const String& item : test::pendingRenames())
        listed = listed || item.findText("held.dll", 0, String::FindNoCase) >= 0;
    EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace halvorn
