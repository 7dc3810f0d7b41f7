// The program's path, the system's folders and error texts on the real system.
#include "platform/system_paths.h"

#include <gtest/gtest.h>

#include "platform/file_handle.h"

namespace halvorn {
namespace {

// The test for invalid attributes has to come first: Windows reports a missing path with all bits
// set, which would also pass the directory bit test.
bool isDirectory(const String& path) {
    const uint32_t attributes = platform::fileAttributes(path.c_str());
    return attributes != platform::kInvalidAttributes && (attributes & 0x10) != 0;
}

TEST(SystemErrorText, FixedAndSystemTexts) {
    EXPECT_EQ(platform::systemErrorText(0), "");
    EXPECT_EQ(platform::systemErrorText(1124), "Unknown");
    const String notFound = platform::systemErrorText(2);
    EXPECT_FALSE(notFound.empty());
    // Windows ends its message texts with a line break, which must be gone here.
    EXPECT_FALSE(isAsciiSpace(lastChar(notFound.c_str()))) << notFound.c_str();
    // A number the system has no message for.
    EXPECT_EQ(platform::systemErrorText(0x2FFFFFFF), "");

    platform::setLastError(platform::ErrorAccessDenied);
    EXPECT_EQ(platform::lastSystemErrorText(), platform::systemErrorText(5));
    // Fetching the text must leave the last error as it was, so a caller can still examine the
    // code afterwards.
    EXPECT_EQ(platform::lastError(), platform::ErrorAccessDenied);
}

TEST(SystemPaths, ProgramPathAndFolders) {
    // The starting text would fail the checks below if programPath reported success without
    // filling it in.
    String self = "unchanged";
    ASSERT_TRUE(platform::programPath(self));
    EXPECT_TRUE(self.endsWithNoCase("\\win_tests.exe")) << self.c_str();
    EXPECT_EQ(self[1], ':');

    const String windows = platform::windowsDirectory();
    const String system = platform::systemDirectory();
    const String temp = platform::tempDirectory();
    for (const String* folder : {&windows, &system, &temp}) {
        EXPECT_TRUE(isDirectory(*folder)) << folder->c_str();
        EXPECT_NE(lastChar(folder->c_str()), '\\') << folder->c_str();
    }
    // The added backslash makes this a real parent check: "C:\Windows2" would not pass as lying
    // under "C:\Windows".
    EXPECT_TRUE(system.startsWithNoCase((windows + "\\").c_str())) << system.c_str();
}

}  // namespace
}  // namespace halvorn
