// File on the real system: opening with its retries and error codes, temporary names, reading,
// writing, positions, and the fatal path of a required file.
#include "system/file.h"

#include <gtest/gtest.h>
#include <process.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/file_handle.h"
#include "platform/process.h"
#include "platform/system_paths.h"

namespace halvorn {
namespace {

using Clock = std::chrono::steady_clock;

// Measured with the steady clock, which a change of the system time does not affect. The cast cuts
// fractions off, so 99.9 ms counts as 99.
int64_t millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A helper program built beside this test program.
String toolPath(const char* name) {
    String self;
    EXPECT_TRUE(platform::programPath(self));
    // Keeps everything up to and including the last backslash: for "C:\t\win_tests.exe" that is
    // index 4, so five characters remain.
    return self.substr(0, self.findLast('\\') + 1) + name;
}

// The _spawn functions join their arguments with spaces and do not quote them, so a path
// containing a space would otherwise reach the helper in pieces.
String quoted(const String& text) {
    return String("\"") + text + "\"";
}

// Gives each test a folder of its own, named with the process id and the test name, so that test
// programs running at the same time do not disturb each other. Its helpers use the C library
// instead of File, which makes them an independent check of what File wrote or is about to read.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = platform::tempDirectory() + "\\hvs-file-" + String::fromInt(_getpid()) + "-" + info->name();
        std::filesystem::remove_all(dir_.c_str());
        ASSERT_TRUE(std::filesystem::create_directories(dir_.c_str()));
    }
    void TearDown() override {
        // The error code keeps a file that cannot be removed from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(dir_.c_str(), ignored);
    }

    String path(const char* name) const { return dir_ + "\\" + name; }

    static void writeBytes(const String& file, const std::string& bytes) {
        // Binary mode, here and in readBytes, keeps line ends from being translated, so the bytes
        // compared are those on the disk.
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr) << file.c_str();
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    static std::string readBytes(const String& file) {
        std::string bytes;
        std::FILE* f = std::fopen(file.c_str(), "rb");
        // A file that cannot be opened reads as empty; tests that must tell the two apart need a
        // check of their own.
        if (!f) return bytes;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
        return bytes;
    }

    String dir_;
};

// Another process that holds a file open without sharing until it is destroyed.
class HeldByOtherProcess {
public:
    // Starts the helper and then waits for the marker file, which tells that the helper is up.
    // Returning earlier would let a test open the file before it is held. The wait goes in steps
    // of 10 ms and gives up after about 20 seconds, or at once if the helper did not start.
    HeldByOtherProcess(const String& file, const String& marker) : marker_(marker) {
        const String tool = toolPath("hold_file.exe");
        // The program path is given twice: once as the file to run and once as its first argument.
        // The null pointer ends the list. With _P_NOWAIT the result is a process handle, which the
        // destructor waits on, or -1 on failure.
        process_ = _spawnl(_P_NOWAIT, tool.c_str(), tool.c_str(), quoted(file).c_str(),
                           quoted(marker).c_str(), "20000", nullptr);
        EXPECT_NE(process_, -1) << tool.c_str();
        for (int waited = 0; process_ != -1 && waited < 20000 && !fileExists(marker_); waited += 10)
            platform::sleepMs(10);
        EXPECT_TRUE(fileExists(marker_)) << "the holder did not start";
    }
    ~HeldByOtherProcess() {
        // The marker goes first and the wait for the helper's end follows. Being a local of the
        // test, the holder is destroyed before TearDown runs, so the helper has ended by the time
        // the folder is deleted.
        std::remove(marker_.c_str());
        int status = 0;
        if (process_ != -1) _cwait(&status, process_, 0);
    }

private:
    String marker_;
    intptr_t process_ = -1;
};

TEST(FileErrorText, OutOfRangeGivesTheUnknownMessage) {
    EXPECT_STREQ(fileErrorText(0), "Success.");
    EXPECT_STREQ(fileErrorText(FileErrorCode::ReadOnly), "The file's Read-Only attribute is set.");
    EXPECT_STREQ(fileErrorText(18), "Failed to create the directory.");
    // Code 1 lies between codes that have texts but gives the unknown message like those outside
    // the range; 18 is the last code with a text here.
    for (int code : {1, 19, -1, 1000})
        EXPECT_STREQ(fileErrorText(code), "An unknown error occurred.") << code;
}

TEST_F(FileTest, OpenFailuresMapToCodesAndKeepTheSystemError) {
    writeBytes(path("present.txt"), "x");
    // One row for each failing open: the name, the flags, File's own code and the system error
    // that must still be readable afterwards. A missing file and a missing folder on the way to it
    // are told apart by both codes.
    struct Case {
        String name;
        uint32_t flags;
        FileErrorCode expected;
        uint32_t systemError;  // 0: not checked
    };
    const Case cases[] = {
        {"", File::OpenExisting, FileErrorCode::InvalidName, 0},
        {path("missing.txt"), File::OpenExisting, FileErrorCode::NotFound, platform::ErrorFileNotFound},
        {path("no-dir\\missing.txt"), File::OpenExisting, FileErrorCode::DirectoryNotFound,
         platform::ErrorPathNotFound},
        {path("no-dir\\new.txt"), File::CreateAlways, FileErrorCode::DirectoryNotFound,
         platform::ErrorPathNotFound},
        {path("present.txt"), File::CreateNew, FileErrorCode::AlreadyExists, platform::ErrorFileExists},
        {path("bad|name.txt"), File::CreateAlways, FileErrorCode::InvalidName, platform::ErrorInvalidName},
        // A directory cannot be opened as a file; the system denies access.
        {dir_, File::OpenExisting, FileErrorCode::AccessDenied, platform::ErrorAccessDenied},
    };
    for (const Case& c : cases) {
        File file;
        EXPECT_EQ(file.open(c.name, c.flags), c.expected) << c.name.c_str();
        // The system error is compared before the object is asked anything else, since further
        // calls could replace it.
        if (c.systemError) {
            EXPECT_EQ(platform::lastError(), c.systemError) << c.name.c_str();
        }
        EXPECT_FALSE(file.isOpen());
        // The name is kept even when the open fails, so that a message can still mention it.
        EXPECT_EQ(file.name(), c.name);
    }
    File file;
    EXPECT_EQ(file.open(nullptr, File::OpenExisting), FileErrorCode::InvalidName);
    // Creating a file does not create the folders above it, although CreateAlways was tried there.
    EXPECT_FALSE(std::filesystem::exists(path("no-dir").c_str()));
}

TEST_F(FileTest, CreationValues) {
    const String name = path("data.txt");
    File file;
    // OpenExisting must not leave a new file behind when it fails.
    EXPECT_EQ(file.open(name, File::OpenExisting), FileErrorCode::NotFound);
    EXPECT_FALSE(std::filesystem::exists(name.c_str()));

    ASSERT_EQ(file.open(name, File::OpenOrCreate), FileErrorCode::Success);
    EXPECT_TRUE(file.writeText("hello"));
    file.close();
    ASSERT_EQ(file.open(name, File::OpenOrCreate),
              FileErrorCode::Success);  // an existing file keeps its contents
    EXPECT_EQ(file.size(), 5);
    EXPECT_EQ(file.tell(), 0);
    // The object is opened again without close(), here and in the steps below, so open() has to
    // let go of the earlier handle itself. Append only moves the starting position to the end, 5
    // for "hello".
    ASSERT_EQ(file.open(name, File::OpenExisting | File::Append), FileErrorCode::Success);
    EXPECT_EQ(file.tell(), 5);
    ASSERT_EQ(file.open(name, File::CreateAlways), FileErrorCode::Success);  // truncates
    EXPECT_EQ(file.size(), 0);
    // The open succeeds and the file is closed again at once, which tests or creates a file
    // without keeping a handle. The name stays available.
    ASSERT_EQ(file.open(name, File::OpenExisting | File::CloseAfterOpen), FileErrorCode::Success);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.name(), name);
}

TEST_F(FileTest, FileHeldByAnotherProcessIsLockedAfterRetries) {
    const String name = path("held.bin");
    writeBytes(name, "held");
    // Constructed after the file is written, because from here on the file can no longer be opened
    // by this process.
    HeldByOtherProcess holder(name, path("held.marker"));

    // Reading and writing, sharing both: the holder shares nothing.
    constexpr uint32_t kOpenSharingBoth = File::OpenExisting | File::ShareRead | File::ShareWrite;
    File file;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(file.open(name, kOpenSharingBoth), FileErrorCode::Locked);
    // Five waits of 100 ms make 500; the limit of 480 below leaves some room for timer inaccuracy.
    const int64_t withRetries = millisecondsSince(start);
    EXPECT_EQ(platform::lastError(), platform::ErrorSharingViolation);
    // Six attempts with five waits of 100 ms between them.
    EXPECT_GE(withRetries, 480);

    start = Clock::now();
    EXPECT_EQ(file.open(name, kOpenSharingBoth | File::NoSharingRetry), FileErrorCode::Locked);
    // Compared with the first measurement and not with a fixed limit, so a slow machine slows both
    // sides. Of the 500 ms of waiting saved, 300 are enough to pass.
    EXPECT_LT(millisecondsSince(start), withRetries - 300);

    // A file exists even if it cannot be opened at the moment; fileInUse is the question that
    // looks at the lock.
    EXPECT_TRUE(fileExists(name));
    EXPECT_TRUE(fileInUse(name));
    EXPECT_FALSE(fileInUse(path("held.marker")));
    EXPECT_FALSE(fileExists(path("not-there.bin")));
}

TEST_F(FileTest, RequiredFailureEndsTheProcessWithTheMessage) {
    const String missing = path("missing.bin");
    const String errors = path("stderr.txt");
    const String tool = toolPath("open_required.exe");
    // The fatal path ends the process, so it runs in a helper program and not in the test itself.
    // _P_WAIT returns the helper's exit code, and the text it leaves in the second file is read
    // back below.
    const intptr_t code = _spawnl(_P_WAIT, tool.c_str(), tool.c_str(), quoted(missing).c_str(),
                                  quoted(errors).c_str(), nullptr);
    EXPECT_EQ(code, 1);
    const std::string text = readBytes(errors);
    EXPECT_NE(text.find("FATAL ERROR - Halvorn Setup"), std::string::npos) << text;
    // The message is made of an introduction, the full path on its own line, an empty line and the
    // text that belongs to the error code.
    const std::string message =
        "Failed to open required file:\r\n" + missing.std() + "\r\n\r\nThe file was not found.";
    EXPECT_NE(text.find(message), std::string::npos) << text;
}

TEST_F(FileTest, ReadOnlyAttributeIsBlamedOnlyWhenWriting) {
    namespace fs = std::filesystem;
    const String name = path("readonly.txt");
    writeBytes(name, "fixed");
    // On Windows, taking away the write permissions sets the read-only attribute; the assertion
    // below makes sure of it before anything is concluded from it.
    fs::permissions(name.c_str(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_NE(platform::fileAttributes(name.c_str()) & platform::AttributeReadOnly, 0u);
    File file;
    // Without a request for write access the attribute is no obstacle, so the same file opens and
    // can be read.
    EXPECT_EQ(file.open(name, File::OpenExisting | File::NoWrite | File::ShareRead), FileErrorCode::Success);
    String contents;
    EXPECT_TRUE(file.readAll(contents));
    EXPECT_EQ(contents, "fixed");
    file.close();
    EXPECT_TRUE(fileExists(name));
    // Takes the attribute off again so that it does not stand in the way of the clean-up.
    fs::permissions(name.c_str(), fs::perms::owner_write, fs::perm_options::add);

    // Wine run by root lets writers into read-only files, so the refusal is taken from a folder
    // without write permission instead (the host's /proc, which Wine shows as a read-only
    // directory): opening a directory as a file is refused to everyone.
    const String folder = "Z:\\proc";
    // Skipping leaves the test here, but the checks made above have already counted.
    if (platform::fileAttributes(folder.c_str()) == platform::kInvalidAttributes)
        GTEST_SKIP() << "no host /proc on drive Z:";
    ASSERT_NE(platform::fileAttributes(folder.c_str()) & platform::AttributeReadOnly, 0u);
    // The folder and the system's refusal are the same in both calls. The read-only attribute is
    // named as the cause only when writing was asked for; with NoWrite it cannot be the reason, so
    // the plain AccessDenied is reported.
    EXPECT_EQ(file.open(folder, File::OpenExisting), FileErrorCode::ReadOnly);
    EXPECT_EQ(platform::lastError(), platform::ErrorAccessDenied);
    EXPECT_EQ(file.open(folder, File::OpenExisting | File::NoWrite), FileErrorCode::AccessDenied);
    EXPECT_TRUE(fileExists(folder));
}

TEST_F(FileTest, TemporaryNameModes) {
    const String temp = platform::tempDirectory();
    struct Case {
        const char* what;
        String name;
        uint32_t flags;
        String expectedDirectory;
    };
    // The flag decides what the name means: it is ignored, taken as the folder, or taken as a file
    // whose folder is used. A folder that does not exist is not an error but leads to the
    // temporary directory.
    const Case cases[] = {
        {"in the temporary directory", "", File::TempInTempDir, temp},
        {"name ignored", path("ignored.txt"), File::TempInTempDir, temp},
        {"in a given directory", dir_, File::TempInDir, dir_},
        {"beside a file", path("target.dll"), File::TempBesideFile, dir_},
        {"directory missing: the temporary directory instead", path("no-dir"), File::TempInDir, temp},
    };
    for (const Case& c : cases) {
        File file;
        ASSERT_EQ(file.open(c.name, c.flags), FileErrorCode::Success) << c.what;
        // The generated name is known only from the object, and it is needed after the close to
        // read the file back.
        const String made = file.name();
        EXPECT_TRUE(made.startsWithNoCase((c.expectedDirectory + "\\hvs").c_str()))
            << c.what << ": " << made.c_str();
        EXPECT_TRUE(made.endsWithNoCase(".tmp")) << made.c_str();
        // The last backslash must come right after the expected folder, so the file is not in a
        // folder below it. For the folder "C:\T", length 4, the backslash in "C:\T\hvs1.tmp" has
        // index 4.
        EXPECT_EQ(made.findLast('\\'), c.expectedDirectory.length()) << made.c_str();
        EXPECT_TRUE(file.writeText("temp"));
        file.close();
        EXPECT_EQ(readBytes(made), "temp");
        // Files made in dir_ go with TearDown; those in the temporary directory have to be removed
        // here.
        if (c.expectedDirectory == temp) std::remove(made.c_str());
    }

    // A bare name inside the temporary directory, opened like any other name.
    const String bare = String("hvs-file-") + String::fromInt(_getpid()) + ".txt";
    File file;
    // InTempDir is added to an ordinary creation value and only puts the temporary directory in
    // front of the name; no name is generated.
    ASSERT_EQ(file.open(bare, File::CreateAlways | File::InTempDir), FileErrorCode::Success);
    EXPECT_EQ(file.name(), temp + "\\" + bare);
    file.close();
    EXPECT_TRUE(fileExists(temp + "\\" + bare));
    std::remove((temp + "\\" + bare).c_str());
}

TEST_F(FileTest, LargeWriteReadsBackIdentically) {
    // The additional 17 bytes keep the size, 3145745, from being a round one, so an uneven last
    // piece has to be written and read as well.
    std::string data(3 * 1048576 + 17, '\0');
    // The product may pass 32 bits, but it is unsigned arithmetic and the shift and the cast just
    // take a byte from it. The value depends on the position, so shifted or swapped data does not
    // match.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 5);
    File file;
    ASSERT_EQ(file.open(path("big.bin"), File::CreateAlways), FileErrorCode::Success);
    ASSERT_TRUE(file.write(data.data(), static_cast<int32_t>(data.size())));
    EXPECT_EQ(file.size(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(file.size64(), static_cast<int64_t>(data.size()));
    EXPECT_TRUE(file.atEnd());
    String back;
    // The position is at the end after the write, yet readAll returns the file from its start.
    ASSERT_TRUE(file.readAll(back));
    EXPECT_TRUE(back.std() == data);
    file.close();
    // Reads the file again by other means, so errors that cancel out between write and readAll
    // would show. Comparing inside EXPECT_TRUE avoids printing megabytes on a failure.
    EXPECT_TRUE(readBytes(path("big.bin")) == data);
}

TEST_F(FileTest, ReadAndWriteFailuresStoreTheirTexts) {
    writeBytes(path("hundred.bin"), std::string(100, 'a'));
    File file;
    ASSERT_EQ(file.open(path("hundred.bin"), File::OpenExisting), FileErrorCode::Success);
    char buffer[16] = {};

    // With 100 bytes in the file, 4 are left from position 96. read demands the full 10 and fails,
    // whereas readSome returns the 4 there are.
    ASSERT_TRUE(file.seek(96));
    EXPECT_FALSE(file.read(buffer, 10));
    EXPECT_EQ(file.lastErrorText(), "Read past end of file");
    // Goes back explicitly, so that the result does not depend on where the failed read left the
    // position.
    ASSERT_TRUE(file.seek(96));
    EXPECT_EQ(file.readSome(buffer, 10), 4);
    EXPECT_EQ(file.readSome(buffer, 10), 0);  // at the end: nothing, and no new text
    EXPECT_EQ(file.lastErrorText(), "Read past end of file");
    EXPECT_TRUE(file.read(buffer, 0));

    // The attempts are lambdas without captures, which convert to plain function pointers.
    // readSome returns a count, so its rows compare it with 0 to get the same false for failure.
    struct Case {
        const char* what;
        bool (*attempt)(File&, char*);
        const char* text;
    };
    const Case cases[] = {
        {"negative read", [](File& f, char* b) { return f.read(b, -1); }, "Illegal block size -1"},
        {"null read", [](File& f, char*) { return f.read(nullptr, 1); }, "read(NULL)"},
        {"empty readSome", [](File& f, char* b) { return f.readSome(b, 0) != 0; }, "Illegal block size 0"},
        {"null readSome", [](File& f, char*) { return f.readSome(nullptr, 1) != 0; }, "NULL block pointer"},
        {"negative write", [](File& f, char* b) { return f.write(b, -5); }, "Illegal block size"},
    };
    // All rows use one open file, and each expected text differs from the one before, so a stale
    // text would be noticed.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.attempt(file, buffer)) << c.what;
        EXPECT_EQ(file.lastErrorText(), c.text) << c.what;
    }

    ASSERT_EQ(file.open(path("hundred.bin"), File::OpenExisting | File::NoWrite), FileErrorCode::Success);
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_EQ(file.lastErrorText(), "Write access denied");
    // A length of 0 succeeds even where writing is denied, just as the empty read above did.
    EXPECT_TRUE(file.write("x", 0));
    ASSERT_EQ(file.open(path("hundred.bin"), File::OpenExisting | File::NoRead), FileErrorCode::Success);
    EXPECT_FALSE(file.read(buffer, 1));
    EXPECT_EQ(file.lastErrorText(), "Read access denied");
    // A refused readSome returns 0, the same as at the end of the file; only the stored text tells
    // the difference.
    EXPECT_EQ(file.readSome(buffer, 1), 0);
    EXPECT_TRUE(file.write("b", 1));
    EXPECT_EQ(file.lastErrorText(), "Read access denied");  // success does not clear it
}

TEST_F(FileTest, ClosedFile) {
    File file;
    char buffer[4];
    String out = "kept";
    // Sizes and positions are -1 without an open file, so they cannot be taken for an empty file
    // or its start.
    EXPECT_EQ(file.size(), -1);
    EXPECT_EQ(file.size64(), -1);
    EXPECT_EQ(file.tell(), -1);
    // A closed file counts as being at its end, which lets a loop over hasMore or atEnd stop at
    // once.
    EXPECT_TRUE(file.atEnd());
    EXPECT_FALSE(file.hasMore());
    EXPECT_FALSE(file.seek(0));
    EXPECT_FALSE(file.read(buffer, 1));
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_FALSE(file.appendText("x"));
    EXPECT_FALSE(file.truncate());
    EXPECT_FALSE(file.flush());
    EXPECT_FALSE(file.readAll(out));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidHandle);
    EXPECT_FALSE(file.readTail(buffer, 1));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidHandle);
    EXPECT_FALSE(file.readRange(out, 0, 1));
    file.close();  // closing twice does nothing
}

TEST_F(FileTest, PositionsAndHelpersKeepTheCurrentPosition) {
    writeBytes(path("text.txt"), "0123456789");
    File file;
    ASSERT_EQ(file.open(path("text.txt"), File::OpenExisting | File::ShareRead), FileErrorCode::Success);
    // Position 3 is the reference for the checks that follow: peeking, size and the reads at other
    // places must all leave it there.
    ASSERT_TRUE(file.seek(3));
    uint8_t byte = 0;
    EXPECT_TRUE(file.peek(byte));
    EXPECT_EQ(byte, '3');
    EXPECT_EQ(file.peekByte(), '3');
    EXPECT_EQ(file.tell(), 3);
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(file.tell(), 3);
    EXPECT_TRUE(file.hasMore());
    EXPECT_FALSE(file.atEnd());

    char two[2] = {};
    // The count comes before the offset here: 2 bytes from offset 8 are the last two, "89". From
    // offset 9 only one byte is left, so the call fails and does not read short.
    EXPECT_TRUE(file.readAt(two, 2, 8));
    EXPECT_EQ(std::string(two, 2), "89");
    EXPECT_FALSE(file.readAt(two, 2, 9));
    EXPECT_FALSE(file.readAt(two, -1, 0));
    EXPECT_EQ(file.tell(), 3);
    EXPECT_TRUE(file.readTail(two, 2));
    EXPECT_EQ(std::string(two, 2), "89");
    EXPECT_FALSE(file.readTail(two, 0));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);
    char eleven[11];
    // More than the whole file was asked for, 11 of 10 bytes, which fails as well.
    EXPECT_FALSE(file.readTail(eleven, 11));

    String range = "old";
    // In contrast to readAt, the offset comes first: from offset 2 take 3 bytes.
    EXPECT_TRUE(file.readRange(range, 2, 3));
    EXPECT_EQ(range, "234");
    // An offset equal to the size is valid for a count of 0, and the old text is replaced by an
    // empty one.
    EXPECT_TRUE(file.readRange(range, 10, 0));
    EXPECT_EQ(range, "");
    // The first pair reaches byte 11 of 10, and the next two are negative. In the last, 0x7FFFFFF0
    // + 0x20 exceeds the largest 32-bit int, so a range check that simply added the two as int
    // would overflow.
    for (auto [offset, count] : {std::pair{8, 3}, {-1, 2}, {2, -1}, {0x7FFFFFF0, 0x20}})
        EXPECT_FALSE(file.readRange(range, offset, count)) << offset << "," << count;
    EXPECT_EQ(file.tell(), 3);

    // From 3 forward by 7 is exactly the end, 10, and back by 10 is the start. One step before the
    // start is refused.
    EXPECT_TRUE(file.skip(7));
    EXPECT_TRUE(file.atEnd());
    EXPECT_FALSE(file.hasMore());
    // At the end peekByte gives 0, which could also be a real zero byte; peek reports success
    // separately.
    EXPECT_EQ(file.peekByte(), 0);
    EXPECT_TRUE(file.skip(-10));
    EXPECT_EQ(file.tell(), 0);
    EXPECT_FALSE(file.skip(-1));
}

TEST_F(FileTest, AppendingAndTruncating) {
    File file;
    ASSERT_EQ(file.open(path("log.txt"), File::CreateAlways), FileErrorCode::Success);
    // An empty file counts as ending with a line break, so ensureLineBreakAtEnd adds nothing and
    // the log does not start with an empty line.
    EXPECT_TRUE(file.endsWithLineBreak());  // empty
    EXPECT_TRUE(file.ensureLineBreakAtEnd());
    EXPECT_EQ(file.size(), 0);
    EXPECT_TRUE(file.writeText("first"));
    EXPECT_FALSE(file.endsWithLineBreak());
    // Sets a position in the middle, so that the appending calls below can be seen to work at the
    // end and then come back.
    ASSERT_TRUE(file.seek(1));
    EXPECT_TRUE(file.ensureLineBreakAtEnd());
    // The second call finds the line break made by the first and adds none, which is why the text
    // below has only one \r\n after the first word.
    EXPECT_TRUE(file.ensureLineBreakAtEnd());
    EXPECT_TRUE(file.appendText(String("second\n")));
    EXPECT_TRUE(file.appendText(nullptr));
    EXPECT_EQ(file.tell(), 1);  // appending did not move the position
    // Overwrites the byte at position 1, turning "first" into "fFrst", while the appended text
    // stays behind it.
    EXPECT_TRUE(file.write("F", 1));
    String all;
    ASSERT_TRUE(file.readAll(all));
    EXPECT_EQ(all, "fFrst\r\nsecond\n");

    // truncate cuts at the current position: the first five bytes stay, and the line break and the
    // second line go.
    ASSERT_TRUE(file.seek(5));
    EXPECT_TRUE(file.truncate());
    EXPECT_EQ(file.size(), 5);
    EXPECT_TRUE(file.flush());
    file.close();
    EXPECT_EQ(readBytes(path("log.txt")), "fFrst");

    ASSERT_EQ(file.open(path("log.txt"), File::OpenExisting | File::NoWrite), FileErrorCode::Success);
    // Without write access the file cannot be shortened, even though it is open.
    EXPECT_FALSE(file.truncate());
}

TEST_F(FileTest, ModifiedTimeIsSetFromLocalTime) {
    File file;
    ASSERT_EQ(file.open(path("stamped.txt"), File::CreateAlways), FileErrorCode::Success);
    EXPECT_TRUE(file.writeText("data"));
    platform::FileHandleInfo first;
    platform::FileHandleInfo second;
    ASSERT_TRUE(file.setModifiedTime({2020, 1, 10, 12, 34, 56}));
    ASSERT_TRUE(file.handleInformation(first));
    // One day later at the same local time. In units of 100 ns a day is 24 * 3600 * 10,000,000 =
    // 864,000,000,000, and taking the difference of the two removes the offset of the time zone.
    ASSERT_TRUE(file.setModifiedTime({2020, 1, 11, 12, 34, 56}));
    ASSERT_TRUE(file.handleInformation(second));
    // A day apart in 100 ns units, whatever the local time zone.
    EXPECT_EQ(second.lastWriteTime - first.lastWriteTime, 864000000000ull);
    EXPECT_EQ(second.sizeLow, 4u);
    // Month 13 cannot be converted to a file time, so the call fails although the file is open.
    // After close a valid time fails too.
    EXPECT_FALSE(file.setModifiedTime({2020, 13, 1, 0, 0, 0}));
    file.close();
    EXPECT_FALSE(file.setModifiedTime({2020, 1, 11, 12, 34, 56}));
}

}  // namespace
}  // namespace halvorn
