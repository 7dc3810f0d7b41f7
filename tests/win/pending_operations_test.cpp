// Deleting and moving files now and at restart on the real system: the flags, the last errors
// callers rely on, the system's list of pending renames and wininit.ini (both saved and put back),
// cleaning that list, and the uninstaller's self-removal after it has ended.
#include "operations/pending_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "operations/pending_operations_rules.h"
#include "pending_renames_support.h"
#include "platform/file_handle.h"
#include "system/file_system.h"
#include "system/registry.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::exists;
using test::HeldFile;
using test::kPendingValue;
using test::kSessionManager;
using test::pendingRenames;
using test::readWholeFile;
using test::ScratchFolder;

void writeText(const String& path, const std::string& text) {
    std::ofstream(path.c_str(), std::ios::binary) << text;
}

void setPendingRenames(const std::vector<String>& items) {
    ASSERT_TRUE(test::writePendingRenames(items));
}

// The pair index of a pending rename whose source is `path` (letter case ignored); -1 if none.
int pendingPairOf(const String& path) {
    const std::vector<String> items = pendingRenames();
    for (size_t i = 0; i + 1 < items.size(); i += 2)
        if (pendingRenamePath(items[i]).compareNoCase(path.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

// The system's list of pending renames is put back as it was when the test ends, so that nothing
// a test schedules happens at the next start of the test system.
class PendingOperationsTest : public ::testing::Test {
protected:
    ScratchFolder scratch_{"pending"};
    test::SavedPendingRenames savedPending_;
};

TEST_F(PendingOperationsTest, DeleteFileFlags) {
    EXPECT_FALSE(deleteFile("", DeleteNow));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);

    const String readOnly = scratch_ / "read only.txt";
    writeText(readOnly, "x");
    ASSERT_TRUE(setReadOnly(readOnly, true));
    EXPECT_FALSE(deleteFile(readOnly, DeleteKeepAttributes));
    EXPECT_TRUE(exists(readOnly));
    EXPECT_TRUE(deleteFile(readOnly, DeleteNow));  // the attribute goes first
    EXPECT_FALSE(exists(readOnly));

    // A missing file is not left for the restart.
    const String missing = scratch_ / "missing.txt";
    EXPECT_FALSE(deleteFile(missing, DeleteRetryAtRestart));
    EXPECT_EQ(platform::lastError(), platform::ErrorFileNotFound);
    EXPECT_FALSE(deleteFile(scratch_ / "no folder\\x.txt", DeleteRetryAtRestart));
    EXPECT_EQ(platform::lastError(), platform::ErrorPathNotFound);
    EXPECT_EQ(pendingPairOf(missing), -1);

    // A file another process holds is scheduled instead.
    const String held = scratch_ / "held.txt";
    writeText(held, "x");
    {
        HeldFile holder(held, scratch_ / "held.marker");
        EXPECT_FALSE(deleteFile(held, DeleteNow));
        EXPECT_TRUE(deleteFile(held, DeleteRetryAtRestart));
    }
    EXPECT_TRUE(exists(held));
    const int pair = pendingPairOf(held);
    ASSERT_GE(pair, 0);
    EXPECT_TRUE(pendingRenames()[static_cast<size_t>(pair) + 1].empty());

    const String later = scratch_ / "later.txt";
    writeText(later, "x");
    EXPECT_TRUE(deleteFile(later, DeleteAtRestart));
    EXPECT_TRUE(exists(later));
    EXPECT_GE(pendingPairOf(later), 0);
}

TEST_F(PendingOperationsTest, DeleteToRecycleBin) {
    const String file = scratch_ / "to recycle.txt";
    writeText(file, "x");
    ASSERT_TRUE(setReadOnly(file, true));
    EXPECT_TRUE(deleteFile(file, DeleteToRecycleBin));
    EXPECT_FALSE(exists(file));
}

TEST_F(PendingOperationsTest, MoveFileFlags) {
    const String source = scratch_ / "source.txt";
    const String target = scratch_ / "target.txt";
    auto reset = [&] {
        std::error_code ignored;
        std::filesystem::remove(target.c_str(), ignored);
        writeText(source, "new");
    };

    reset();
    EXPECT_FALSE(moveFile("", 0, target));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);
    EXPECT_FALSE(moveFile(source, 0, ""));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);
    EXPECT_FALSE(moveFile(scratch_ / "missing.txt", 0, target));
    EXPECT_EQ(platform::lastError(), platform::ErrorFileNotFound);
    EXPECT_TRUE(moveFile(source, MoveReplaceOnly, source));  // the same path: nothing to do
    EXPECT_EQ(readWholeFile(source), "new");

    // Differing only in letter case, the target is the source itself and must not be deleted.
    const String sameInOtherCase = scratch_ / "SOURCE.TXT";
    EXPECT_TRUE(moveFile(source, 0, sameInOtherCase));
    EXPECT_EQ(readWholeFile(sameInOtherCase), "new");

    reset();
    writeText(target, "old");
    EXPECT_TRUE(moveFile(source, 0, target));  // an existing target is replaced
    EXPECT_EQ(readWholeFile(target), "new");
    EXPECT_FALSE(exists(source));

    reset();
    writeText(target, "old");
    EXPECT_FALSE(moveFile(source, MoveNoReplace, target));
    EXPECT_EQ(platform::lastError(), platform::ErrorFileExists);
    EXPECT_EQ(readWholeFile(target), "old");

    reset();
    EXPECT_FALSE(moveFile(source, MoveReplaceOnly, target));
    EXPECT_EQ(platform::lastError(), platform::ErrorFileNotFound);
    writeText(target, "old");
    EXPECT_TRUE(moveFile(source, MoveReplaceOnly, target));
    EXPECT_EQ(readWholeFile(target), "new");

    reset();
    writeText(target, "old");
    ASSERT_TRUE(setReadOnly(target, true));
    EXPECT_FALSE(moveFile(source, MoveRefuseReadOnlyTarget, target));
    EXPECT_EQ(platform::lastError(), platform::ErrorAccessDenied);
    EXPECT_TRUE(moveFile(source, 0, target));  // without the flag the read-only target goes
    EXPECT_EQ(readWholeFile(target), "new");

    reset();
    const String folder = scratch_ / "new\\deeper";
    EXPECT_TRUE(moveFile(source, MoveTargetIsFolder | MoveCreateTargetFolder, folder));
    EXPECT_EQ(readWholeFile(folder + "\\source.txt"), "new");

    reset();
    EXPECT_TRUE(moveFile(source, MoveCopyThenDelete, target));
    EXPECT_EQ(readWholeFile(target), "new");
    EXPECT_FALSE(exists(source));
}

TEST_F(PendingOperationsTest, MoveOntoAHeldFileFailsAsASharingViolationOrWaitsForTheRestart) {
    const String source = scratch_ / "source.txt";
    const String target = scratch_ / "in use.txt";
    writeText(source, "new");
    writeText(target, "old");
    HeldFile holder(target, scratch_ / "held.marker");
    EXPECT_FALSE(moveFile(source, 0, target));
    EXPECT_EQ(platform::lastError(), platform::ErrorSharingViolation);

    EXPECT_TRUE(moveFile(source, MoveAtRestart, target));
    EXPECT_EQ(platform::lastError(), kScheduledForRestart);
    EXPECT_TRUE(exists(source));
    const int pair = pendingPairOf(source);
    ASSERT_GE(pair, 0);
    EXPECT_EQ(
        pendingRenamePath(pendingRenames()[static_cast<size_t>(pair) + 1]).compareNoCase(target.c_str()), 0);
}

// wininit.ini of the Windows folder, put back (or removed again) when the test ends.
class WininitTest : public ::testing::Test {
protected:
    void SetUp() override {
        had_ = exists(path_);
        if (had_) saved_ = readWholeFile(path_);
    }
    void TearDown() override {
        if (had_)
            writeText(path_, saved_);
        else
            std::filesystem::remove(path_.c_str());
    }

    String path_ = platform::windowsDirectory() + "\\wininit.ini";
    bool had_ = false;
    std::string saved_;
};

TEST_F(WininitTest, RenameLinesGoToTheTopOfTheirSection) {
    EXPECT_FALSE(scheduleRenameAtRestart("", "C:\\A.TXT"));
    EXPECT_EQ(platform::lastError(), 0u);

    writeText(path_, "[boot]\r\nshell=x.exe");
    ASSERT_TRUE(scheduleRenameAtRestart("NUL", "C:\\FIRST.TXT"));
    ASSERT_TRUE(scheduleRenameAtRestart("C:\\TARGET.DLL", "C:\\SECOND.DLL"));
    EXPECT_EQ(readWholeFile(path_),
              "[boot]\r\nshell=x.exe\r\n[rename]\r\nC:\\TARGET.DLL=C:\\SECOND.DLL\r\nNUL=C:\\FIRST.TXT");

    // A shorter result leaves nothing of the old text behind; a missing file is created.
    std::filesystem::remove(path_.c_str());
    ASSERT_TRUE(scheduleRenameAtRestart("NUL", "C:\\X"));
    EXPECT_EQ(readWholeFile(path_), "\r\n[rename]\r\nNUL=C:\\X");
}

TEST_F(PendingOperationsTest, RemovePendingOperationsWithdrawsTheGivenFiles) {
    const String installed = scratch_ / "Installed.dll";
    const String waiting = scratch_ / "waiting.dll";  // was to replace the installed file at restart
    writeText(waiting, "old");
    const std::vector<String> foreign = {"\\??\\C:\\other\\x.tmp", "", "\\??\\C:\\other\\a.new",
                                         "!\\??\\C:\\other\\a.dll"};
    std::vector<String> items = {"\\??\\" + installed, "", "\\??\\" + waiting, "!\\??\\" + installed};
    items.insert(items.end(), foreign.begin(), foreign.end());
    setPendingRenames(items);

    HashTable<String, bool> paths(4);
    String lower = installed;
    paths.set(lower.toLower(), true);
    String log;
    removePendingOperations(paths, &log);

    std::vector<std::string> left;
    for (const String& item : pendingRenames()) left.push_back(item.std());
    EXPECT_EQ(left, (std::vector<std::string>{"\\??\\C:\\other\\x.tmp", "", "\\??\\C:\\other\\a.new",
                                              "!\\??\\C:\\other\\a.dll"}));
    EXPECT_FALSE(exists(waiting));  // the withdrawn move's source went to the recycle bin
    const std::string text = log.std();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;  // the leading break and one per pair
    EXPECT_NE(text.find("was removed from the list of pending deletions"), std::string::npos);
    EXPECT_NE(text.find("was removed from the list of pending moves"), std::string::npos);
    EXPECT_NE(text.find("Ignoring delayed deletion: c:\\other\\x.tmp\r\n"), std::string::npos);
    EXPECT_NE(text.find("Ignoring delayed move: c:\\other\\a.dll\r\n"), std::string::npos);

    // Nothing of ours left: the value stays as it is.
    removePendingOperations(paths, nullptr);
    EXPECT_EQ(pendingRenames().size(), 4u);
}

TEST_F(PendingOperationsTest, FolderTreesDeleteThroughDeleteFile) {
    const String tree = scratch_ / "tree";
    std::filesystem::create_directories((tree + "\\sub").c_str());
    writeText(tree + "\\sub\\locked.txt", "x");
    ASSERT_TRUE(setReadOnly(tree + "\\sub\\locked.txt", true));
    const bool deleted =
        deleteFolderTree(tree, [](const String& file) { return deleteFile(file, DeleteNow); });
    EXPECT_TRUE(deleted);  // the plain deletion would have stopped at the read-only file
    EXPECT_FALSE(exists(tree));
}

// The uninstaller leaves its self-removal batch in the temporary folder (here one with blanks in
// its path) and ends; the batch then removes the program, its empty folders and itself.
TEST(SelfRemoval, RemovesTheEndedProgramItsFoldersAndItself) {
    ScratchFolder scratch("selfremoval");
    const String temp = scratch / "temp with blanks";
    const String install = scratch / "My App";
    const String uninstallFolder = install + "\\uninst";
    std::filesystem::create_directories(temp.c_str());
    std::filesystem::create_directories(uninstallFolder.c_str());
    const String program = uninstallFolder + "\\self remover.exe";
    std::filesystem::copy_file(test::besideTestProgram("self_remover.exe").c_str(), program.c_str());

    test::ScopedEnvironment tmp("TMP", temp.c_str());
    test::ScopedEnvironment tempVariable("TEMP", temp.c_str());
    EXPECT_EQ(test::runProgram(program, {install, "uninst"}), RemoveSelfStarted);

    auto batchesLeft = [&temp] {
        return std::distance(std::filesystem::directory_iterator(temp.c_str()),
                             std::filesystem::directory_iterator());
    };
    for (int waited = 0; waited < 30000 && (exists(install) || batchesLeft() > 0); waited += 100)
        platform::sleepMs(100);
    EXPECT_FALSE(exists(program));
    EXPECT_FALSE(exists(uninstallFolder));
    EXPECT_FALSE(exists(install));
    EXPECT_EQ(batchesLeft(), 0);
}

}  // namespace
}  // namespace halvorn
