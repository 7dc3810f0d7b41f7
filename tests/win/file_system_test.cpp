// File-system operations on the real system: folders and trees, listings, attributes, disks,
// whole files, copies in both ways, unique and short names, version resources and profiles.
#include "system/file_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/path.h"
#include "platform/drives.h"
#include "platform/file_handle.h"
#include "platform/system_paths.h"
#include "system/file.h"

namespace halvorn {
namespace {

// Each test works in a folder of its own, named after the test, below the temporary directory.
// Names given to path and write are relative to it. The folder is built and removed with the same
// functions that the tests examine.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = join(platform::tempDirectory(), String("halvorn-fs-") + info->name());
        // Clears what a run that ended before TearDown may have left. The result is ignored
        // because normally there is nothing to delete; the creation that follows is what must
        // succeed.
        deleteFolderTree(root_, deletePlainFile);
        ASSERT_TRUE(createFolder(root_));
    }
    void TearDown() override { deleteFolderTree(root_, deletePlainFile); }

    String path(const char* name) const { return join(root_, name); }
    void write(const char* name, const String& data) const {
        // Lets a test write "a\\b\\f.txt" without preparing the folders. A failed ASSERT in this
        // helper returns only from the helper; the test itself goes on.
        createParentFolder(path(name));
        ASSERT_EQ(writeWholeFile(path(name), data), FileErrorCode::Success) << name;
    }

    String root_;
};

TEST_F(FileSystemTest, FoldersAreCreatedWithParentsAndRemovedAsTrees) {
    const String deep = path("a\\b\\c");
    // A trailing backslash is accepted, and the missing parents a and a\b are made on the way.
    EXPECT_TRUE(createFolder(deep + "\\"));
    EXPECT_TRUE(folderExists(deep));
    EXPECT_FALSE(folderExists(path("a\\missing")));
    EXPECT_FALSE(folderExists("  "));
    EXPECT_FALSE(createFolder(""));
    // Has to be read directly after the failing call, since a later system call may replace the
    // error.
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);
    // Takes the path of a file and makes only the folders above it, not the file.
    EXPECT_TRUE(createParentFolder(path("x\\y\\file.txt")));
    EXPECT_TRUE(folderExists(path("x\\y")));

    write("a\\b\\c\\f.txt", "data");
    write("a\\top.txt", "data");
    // removeFolder takes away empty folders only; the whole tree goes with deleteFolderTree, which
    // passes each file to the given function.
    EXPECT_FALSE(removeFolder(path("a")));  // not empty
    EXPECT_FALSE(removeFolder("C:\\"));
    EXPECT_TRUE(deleteFolderTree(path("a"), deletePlainFile));
    EXPECT_FALSE(folderExists(path("a")));

    const String windows = platform::windowsDirectory();
    // These calls name the machine's real folders, so the refusal has to come before anything is
    // deleted. The trailing backslash checks that another spelling of the Windows directory is
    // recognised as well. Do not try this test with the refusal disabled.
    EXPECT_FALSE(deleteFolderTree(windows + "\\", deletePlainFile));
    EXPECT_FALSE(deleteFolderTree("C:\\", deletePlainFile));
    EXPECT_TRUE(folderExists(windows + "\\system32"));
}

TEST_F(FileSystemTest, TreeDeletionGoesOnPastFailuresAndReportsThem) {
    write("t\\keep.txt", "x");
    write("t\\sub\\gone.txt", "x");
    const String refused = path("t\\keep.txt");
    // The callback stands in for a file that cannot be deleted: it refuses one name, sets an error
    // as the system would, and really deletes the others. The refused file keeps t alive, while
    // t\sub, with its only file gone, must still be removed.
    EXPECT_FALSE(deleteFolderTree(path("t"), [&refused](const String& file) {
        if (refused.compareNoCase(file.c_str()) == 0) {
            platform::setLastError(platform::ErrorSharingViolation);
            return false;
        }
        return std::remove(file.c_str()) == 0;
    }));
    // Only some error is demanded, not the one set by the callback.
    EXPECT_NE(platform::lastError(), 0u);
    EXPECT_TRUE(fileExists(path("t\\keep.txt")));
    EXPECT_FALSE(folderExists(path("t\\sub")));
}

TEST_F(FileSystemTest, ListingSkipsDotsAndReportsEntries) {
    write("one.txt", "12345");
    write("two.log", "");
    ASSERT_TRUE(createFolder(path("folder")));
    FolderReader reader;
    FileInfo info;
    int files = 0, folders = 0;
    // first and next fill the same FileInfo, so each entry has to be used before the next call. On
    // Windows "*.*" also matches names without a dot, which is why the folder is counted.
    for (bool more = reader.first(path("*.*"), info); more; more = reader.next(info)) {
        EXPECT_NE(info.name, ".");
        EXPECT_NE(info.name, "..");
        (info.isFolder() ? folders : files)++;
    }
    EXPECT_EQ(files, 2);
    EXPECT_EQ(folders, 1);

    ASSERT_TRUE(fileInfo(path("one.txt"), info));
    EXPECT_EQ(info.name, "one.txt");
    EXPECT_EQ(info.size, 5);
    const DateTime now = DateTime::now();
    EXPECT_TRUE(info.lastWriteTime.isValid());
    EXPECT_EQ(info.lastWriteTime.year, now.year);
    EXPECT_EQ(fileSize(path("one.txt")), 5);
    // A missing file gives -1, which keeps it apart from an empty one with size 0.
    EXPECT_EQ(fileSize(path("none.txt")), -1);
    EXPECT_FALSE(fileInfo(path("none.txt"), info));
}

TEST_F(FileSystemTest, ModifiedTimesSetReadAndSorted) {
    write("old.txt", "o");
    write("new.txt", "n");
    write("mid.txt", "m");
    DateTime stamp;
    // The order is month, day, year: the formatted text below reads 3/5/2001, and the time 14, 7,
    // 9 comes back as 14:07:09.
    stamp.set(3, 5, 2001);
    stamp.setTime(14, 7, 9);
    EXPECT_TRUE(setFileModifiedTime(path("old.txt"), stamp));
    DateTime read;
    ASSERT_TRUE(fileModifiedTime(path("old.txt"), read));
    EXPECT_EQ(read.format("m/d/yy HH:ii:ss"), "3/5/2001 14:07:09");
    stamp.set(1, 1, 2010);
    EXPECT_TRUE(setFileModifiedTime(path("mid.txt"), stamp));
    EXPECT_FALSE(setFileModifiedTime(path("none.txt"), stamp));

    // new.txt keeps its real time of writing, mid.txt is from 2010 and old.txt from 2001. The list
    // starts in neither sorted order, so both sorts have to move something.
    std::vector<String> paths = {path("new.txt"), path("old.txt"), path("mid.txt")};
    sortByModifiedTime(paths, TimeOrder::NewestFirst);
    EXPECT_TRUE(paths.front().endsWith("new.txt"));
    EXPECT_TRUE(paths.back().endsWith("old.txt"));
    sortByModifiedTime(paths, TimeOrder::OldestFirst);
    EXPECT_TRUE(paths.front().endsWith("old.txt"));
}

TEST_F(FileSystemTest, AttributesChangeOnlyMaskedBits) {
    const String file = path("a.txt");
    write("a.txt", "x");
    // -1 has every bit set, so a caller must rule it out before testing single attribute bits.
    EXPECT_EQ(attributes(nullptr), -1);
    EXPECT_EQ(attributes(path("none").c_str()), -1);
    EXPECT_TRUE(setReadOnly(file, true));
    EXPECT_TRUE(isReadOnly(file));
    EXPECT_TRUE(changeAttributes(file, 0x2, 0x2));  // hidden on, read-only kept
    // Read-only is 0x1 and hidden is 0x2, so 0x3 means the second change left the first one in
    // place.
    EXPECT_EQ(attributes(file.c_str()) & 0x3, 0x3);
    EXPECT_TRUE(clearAttributes(file, 0x3));
    EXPECT_FALSE(isReadOnly(file));
    EXPECT_FALSE(setAttributes("", 0x80));
}

TEST_F(FileSystemTest, DrivesAndSpace) {
    const String windows = platform::windowsDirectory();
    EXPECT_TRUE(platform::driveExists(windows));
    // Exact equality: the drive is known and fixed with no further flag set. A path without a
    // drive gives 0 instead.
    EXPECT_EQ(platform::driveKind(windows), uint32_t{platform::DriveKnown | platform::DriveFixed});
    EXPECT_FALSE(platform::isNetworkDrive(windows));
    EXPECT_FALSE(platform::isRemovableDrive(windows));
    EXPECT_FALSE(platform::driveExists("relative"));
    EXPECT_EQ(platform::driveKind("relative"), 0u);
    int64_t freeBytes = 0, totalBytes = 0;
    EXPECT_TRUE(diskSpace(windows, freeBytes, totalBytes));
    EXPECT_GT(freeBytes, 0);
    EXPECT_GE(totalBytes, freeBytes);
    EXPECT_GT(freeSpace(windows), 0);
    // Failure is -1, so it cannot be mistaken for a full disk.
    EXPECT_EQ(freeSpace("nothing"), -1);
    const int64_t cluster = clusterSize(windows);
    EXPECT_GT(cluster, 0);
    // A power of two has a single bit set, and x & (x - 1) clears the lowest one: 4096 & 4095 is
    // 0, while 6144 & 6143 leaves 4096.
    EXPECT_EQ(cluster & (cluster - 1), 0) << cluster;  // a power of two
    // A fixed disk is never a USB stick.
    EXPECT_FALSE(platform::isUsbRemovableDrive(driveLetter(windows)));
}

TEST_F(FileSystemTest, WholeFilesAndContentComparison) {
    String text;
    EXPECT_EQ(readWholeFile("", text), FileErrorCode::InvalidName);
    EXPECT_EQ(readWholeFile(path("none"), text), FileErrorCode::NotFound);
    // A null pointer is accepted together with length 0 and still creates the file.
    EXPECT_EQ(writeWholeFile(path("empty"), nullptr, 0), FileErrorCode::Success);
    EXPECT_EQ(readWholeFile(path("empty"), text), FileErrorCode::Success);
    EXPECT_TRUE(text.empty());
    // The length is given because the text holds a zero byte: 3 + 1 + 3 = 7. Taken as a C string
    // it would end after "bin". The comparisons below differ behind that zero byte and in length,
    // so neither a match up to the zero nor a matching prefix is enough.
    const String data("bin\0ary", 7);
    write("data", data);
    EXPECT_EQ(readWholeFile(path("data"), text), FileErrorCode::Success);
    EXPECT_EQ(text, data);
    EXPECT_TRUE(fileContentEquals(path("data"), data.data(), data.length()));
    EXPECT_FALSE(fileContentEquals(path("data"), "bin\0arY", 7));
    EXPECT_FALSE(fileContentEquals(path("data"), "bin", 3));
    EXPECT_EQ(writeWholeFile(path("nofolder\\x"), data), FileErrorCode::DirectoryNotFound);

    String temp;
    ASSERT_TRUE(writeTempFile("temp", 4, temp));
    EXPECT_TRUE(fileContentEquals(temp, "temp", 4));
    // This file lies outside root_, so TearDown would not remove it.
    std::remove(temp.c_str());
    // The name comes with an empty file already created under it, which keeps the name taken.
    const String named = newTempFileName(root_, "log");
    EXPECT_TRUE(named.startsWithNoCase(root_.c_str()));
    EXPECT_TRUE(hasExtension(named, "log"));
    EXPECT_TRUE(fileExists(named));
    EXPECT_EQ(fileSize(named), 0);
}

TEST_F(FileSystemTest, UniqueAndShortNames) {
    String name = path("a.txt");
    // False means that the name was free and needed no change. Once a.txt and a2.txt exist, the
    // number before the extension counts on from 2 to the first free name, a3.txt.
    EXPECT_FALSE(makeUnique(name));
    write("a.txt", "1");
    write("a2.txt", "2");
    EXPECT_TRUE(makeUnique(name));
    EXPECT_EQ(name, path("a3.txt"));

    ASSERT_TRUE(createFolder(path("Long Folder Name")));
    write("Long Folder Name\\long file name.text", "x");
    const String shortName = shortPath(path("Long Folder Name\\long file name.text"));
    EXPECT_EQ(shortName.find(' '), -1) << shortName.c_str();
    EXPECT_TRUE(fileExists(shortName));
    EXPECT_EQ(shortPath(""), "");
    // Without a file there is no short form to ask for, and the path comes back unchanged.
    EXPECT_EQ(shortPath(path("missing file.txt")), path("missing file.txt"));
    EXPECT_EQ(inProgramFolder("x.exe"), join(programFolder(), "x.exe"));
    EXPECT_TRUE(programFileName().endsWithNoCase("win_tests.exe"));
}

TEST_F(FileSystemTest, CopiesThroughTheSystemAndByReading) {
    String big;
    big.resize(200000);
    // i * 7 alone would repeat every 256 bytes. Adding 1 more every 300 bytes shifts the pattern,
    // so a block copied to the wrong place is likely to show up in the comparison.
    for (int32_t i = 0; i < big.length(); ++i) big.at(i) = static_cast<char>(i * 7 + i / 300);
    write("big.bin", big);
    const String source = path("big.bin");
    EXPECT_FALSE(copyFile("", 0, path("x")));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);

    EXPECT_TRUE(copyFile(source, CopyByReading | CopyCreateFolder, path("out\\read.bin")));
    EXPECT_TRUE(fileContentEquals(path("out\\read.bin"), big.data(), big.length()));
    // A longer existing target is cut to the copied length.
    write("long.bin", big + big);
    EXPECT_TRUE(copyFile(source, CopyByReading, path("long.bin")));
    EXPECT_EQ(fileSize(path("long.bin")), 200000);
    EXPECT_FALSE(copyFile(source, CopyByReading | CopyFailIfExists, path("long.bin")));
    EXPECT_FALSE(copyFile(path("none"), CopyByReading, path("x.bin")));

    // With CopyIntoFolder the target names a folder and the file keeps its source name,
    // into\big.bin. This is why the next call finds an existing file and fails, and why the unique
    // name after it is big2.bin.
    EXPECT_TRUE(copyFile(source, CopyIntoFolder | CopyCreateFolder, path("into")));
    EXPECT_TRUE(fileContentEquals(path("into\\big.bin"), big.data(), big.length()));
    EXPECT_FALSE(copyFile(source, CopyIntoFolder | CopyFailIfExists, path("into")));
    EXPECT_TRUE(copyFile(source, CopyIntoFolder | CopyUniqueName, path("into")));
    EXPECT_TRUE(fileExists(path("into\\big2.bin")));
    EXPECT_FALSE(copyFile(path("none"), CopyRetry, path("y.bin")));  // ten tries, then the failure
}

TEST_F(FileSystemTest, VersionResourceOfTheFixture) {
    const String fixture = inProgramFolder("versioned_fixture.exe");
    ASSERT_TRUE(fileExists(fixture)) << fixture.c_str();
    EXPECT_EQ(fileVersion(fixture, VersionForm::AsWritten), "5.1.2600.0");
    // Each part is padded to ten digits, so comparing the texts orders the versions as numbers
    // would: 9 sorts before 10, which it does not when unpadded.
    EXPECT_EQ(fileVersion(fixture, VersionForm::Padded), "0000000005.0000000001.0000002600.0000000000");
    EXPECT_EQ(versionString(fixture, "ProductName"), "Halvorn Fixture");
    EXPECT_EQ(versionString(fixture, "Missing"), "");
    write("plain.txt", "no resource");
    EXPECT_EQ(fileVersion(path("plain.txt"), VersionForm::Padded), "");
}

TEST_F(FileSystemTest, IniValuesAreWrittenInProfileForm) {
    const String ini = path("Desktop.ini");
    EXPECT_TRUE(writeIniValue(".ShellClassInfo", "IconFile", "Desktop Icon.ico", ini.c_str()));
    // The second value goes into the same section; the checks below make sure that the first one
    // is still there.
    EXPECT_TRUE(writeIniValue(".ShellClassInfo", "IconIndex", "0", ini.c_str()));
    String text;
    ASSERT_EQ(readWholeFile(ini, text), FileErrorCode::Success);
    EXPECT_NE(text.find('['), -1);
    EXPECT_TRUE(text.contains("[.ShellClassInfo]")) << text.c_str();
    EXPECT_TRUE(text.contains("IconFile=Desktop Icon.ico")) << text.c_str();
    EXPECT_TRUE(text.contains("IconIndex=0")) << text.c_str();
}

}  // namespace
}  // namespace halvorn
