// The PATH line of autoexec.bat: the boot drive, the line, and the file's text before and after.
#include "operations/path_edit_rules.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(PathEditRules, TheBootDriveComesFromBootDirOrIsC) {
    const std::pair<const char*, char> cases[] = {
        {"D:\\", 'D'}, {"e:", 'E'}, {"", 'C'}, {"\\\\server\\", 'C'}, {"1:\\", 'C'}, {"D", 'C'}, {"Dx", 'C'},
    };
    for (const auto& [bootDir, letter] : cases) EXPECT_EQ(bootDriveLetter(bootDir), letter) << bootDir;
    EXPECT_EQ(startupBatchPath('D'), "D:\\autoexec.bat");
}

TEST(PathEditRules, TheLineNamesTheDirectoryAfterThePath) {
    EXPECT_EQ(pathLine("C:\\PROGRA~1\\HALVOR~1"), "PATH=%PATH%;C:\\PROGRA~1\\HALVOR~1\r\n");
    EXPECT_EQ(pathLine("C:\\100%"), "PATH=%PATH%;C:\\100%\r\n");
}

TEST(PathEditRules, AddingAppendsTheLineOnceAfterALineBreak) {
    const String line = pathLine("C:\\APP");
    const std::pair<const char*, const char*> cases[] = {
        {"", "\r\nPATH=%PATH%;C:\\APP\r\n"},                     // a new file starts with a line break
        {"@ECHO OFF\r\n", "PATH=%PATH%;C:\\APP\r\n"},            // a finished last line
        {"@ECHO OFF\n", "PATH=%PATH%;C:\\APP\r\n"},              // a lone line feed ends a line too
        {"@ECHO OFF", "\r\nPATH=%PATH%;C:\\APP\r\n"},            // an open last line is ended first
        {"@ECHO OFF\r", "\r\nPATH=%PATH%;C:\\APP\r\n"},          // a lone carriage return does not end one
        {"a\r\nPATH=%PATH%;C:\\APP\r\nb\r\n", ""},               // already there
        {"path=%path%;c:\\app\r\n", ""},                         // in other letters, by hand
        {"PATH=%PATH%;C:\\APP", "\r\nPATH=%PATH%;C:\\APP\r\n"},  // without its break it is not the line
    };
    for (const auto& [text, added] : cases) EXPECT_EQ(pathAddition(text, line), added) << text;
}

TEST(PathEditRules, RemovingTakesTheFirstLineOrTheOneWithoutItsBreak) {
    const String line = pathLine("C:\\APP");
    struct Case {
        const char* before;
        bool removed;
        const char* after;
    };
    const Case cases[] = {
        {"\r\nPATH=%PATH%;C:\\APP\r\n", true, "\r\n"},
        {"a\r\nPath=%Path%;c:\\App\r\nb\r\n", true, "a\r\nb\r\n"},
        {"a\r\nPATH=%PATH%;C:\\APP\r\nPATH=%PATH%;C:\\APP\r\n", true, "a\r\nPATH=%PATH%;C:\\APP\r\n"},
        {"a\r\nPATH=%PATH%;C:\\APP", true, "a\r\n"},  // the last line lost its break
        {"a\r\nPATH=%PATH%;C:\\OTHER\r\n", false, "a\r\nPATH=%PATH%;C:\\OTHER\r\n"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        String text = c.before;
        EXPECT_EQ(removePathLine(text, line), c.removed) << c.before;
        EXPECT_EQ(text, c.after) << c.before;
    }
}

TEST(PathEditRules, TheReportSaysWhatToChangeByHand) {
    EXPECT_EQ(
        pathEditReport("C:\\autoexec.bat", PathEditDirection::Add, "C:\\App"),
        "Unable to modify C:\\autoexec.bat.  You will need to manually add C:\\App to the PATH environment "
        "variable.\r\n\r\n");
    EXPECT_EQ(pathEditReport("D:\\autoexec.bat", PathEditDirection::Remove, "D:\\App"),
              "Unable to modify D:\\autoexec.bat.  You will need to manually remove D:\\App from the PATH "
              "environment variable.\r\n\r\n");
}

}  // namespace
}  // namespace halvorn
