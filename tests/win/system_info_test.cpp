// System information on the real system: the version record and its name, the 64-bit decision,
// environment expansion, command tokens, the special folders against the shell, and their
// registry and fallback steps.
#include "system/system_info.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/path.h"
#include "platform/file_handle.h"
#include "platform/folders.h"
#include "platform/system_paths.h"
#include "system/registry.h"
#include "system/system_folders.h"

namespace halvorn {
namespace {

// Each row ties a folder kind to an independent answer: kind goes to specialFolder, shellNumber to
// platform::shellFolderPath, and label appears only in printed output and failure messages. A
// negative shellNumber means there is no shell answer to compare with, so such a row gets only the
// general checks on the path.
struct FolderCase {
    SpecialFolder kind;
    const char* label;
    int shellNumber;
};
const FolderCase kFolders[] = {
    {SpecialFolder::Desktop, "Desktop", 16},
    {SpecialFolder::Documents, "Documents", 5},
    {SpecialFolder::Favorites, "Favorites", 6},
    {SpecialFolder::Fonts, "Fonts", 20},
    {SpecialFolder::StartMenu, "StartMenu", 11},
    {SpecialFolder::Programs, "Programs", 2},
    {SpecialFolder::Startup, "Startup", 7},
    {SpecialFolder::AppData, "AppData", 26},
    {SpecialFolder::CommonDesktop, "CommonDesktop", 25},
    {SpecialFolder::CommonDocuments, "CommonDocuments", 46},
    {SpecialFolder::CommonFavorites, "CommonFavorites", 31},
    {SpecialFolder::CommonStartMenu, "CommonStartMenu", 22},
    {SpecialFolder::CommonPrograms, "CommonPrograms", 23},
    {SpecialFolder::CommonStartup, "CommonStartup", 24},
    {SpecialFolder::CommonAppData, "CommonAppData", 35},
    {SpecialFolder::ProgramFiles, "ProgramFiles", 38},
    {SpecialFolder::CommonFiles, "CommonFiles", 43},
    {SpecialFolder::Media, "Media", -1},
    {SpecialFolder::DevicePath, "DevicePath", -1},
    {SpecialFolder::WebRoot, "WebRoot", -1},
    {SpecialFolder::SystemDir, "SystemDir", -1},
};

// The choice of sources outlives the test that makes it. TearDown puts shell and registry back
// after each test, even when an ASSERT has returned early, so a narrowed choice cannot leak into
// the next one.
class SpecialFolderSources : public ::testing::Test {
protected:
    void TearDown() override { setSpecialFolderSources(FolderFromShell | FolderFromRegistry); }
};

TEST(SystemInfo, VersionRecordAndNameOfThisSystem) {
    const VersionRecord& v = platform::versionInfo();
    EXPECT_EQ(&v, &platform::versionInfo());  // filled once
    EXPECT_EQ(v.platform, VersionRecord::WindowsNT);
    EXPECT_GE(v.major, 5u);
    const String full = platform::osName();
    // Called without flags, osName must give what osNameOf builds from the same record with flags
    // 0.
    EXPECT_EQ(full, osNameOf(v, 0));
    EXPECT_TRUE(full.startsWith("Windows ")) << full.c_str();
    EXPECT_FALSE(isAsciiSpace(lastChar(full.c_str())));
    EXPECT_EQ(osFamily(), osFamilyOf(v));
    // The details differ from system to system, so they are printed for the log rather than
    // compared with fixed values.
    std::printf(
        "[ system   ] version %u.%u build %u, kind %u, suite 0x%X, edition %u, 64-bit %d, sp \"%s\"\n",
        v.major, v.minor, v.build, v.productKind, v.suiteMask, v.edition, v.is64Bit ? 1 : 0,
        v.servicePack.c_str());
    std::printf("[ system   ] osName(0) = %s\n[ system   ] osName(3) = %s\n[ system   ] osFamily = %u\n",
                full.c_str(), platform::osName(OsNameNoServicePack | OsNameShort).c_str(), osFamily());
}

TEST(SystemInfo, SixtyFourBitDecision) {
    // This test program is the x86_64 build: never WOW64, always on 64-bit Windows.
    if constexpr (platform::kIs64BitProcess) {
        // A 64-bit process can only run on 64-bit Windows, so all three answers are fixed here. A
        // 32-bit build skips them because they would depend on the system underneath.
        EXPECT_FALSE(isWow64());
        EXPECT_TRUE(runsOn64BitWindows());
        EXPECT_TRUE(platform::versionInfo().is64Bit);
    }
    // A refusal to switch redirection off is accepted. After a success the same cookie must go
    // back to revertFsRedirection, or later file access in this test program could see different
    // system folders.
    void* cookie = nullptr;
    if (disableFsRedirection(cookie)) {
        EXPECT_TRUE(revertFsRedirection(cookie));
    }
}

TEST(SystemInfo, EnvironmentExpansion) {
    // One text holds a variable that is set and one that is not, so the expansion, done in place,
    // must treat each reference separately.
    String text = "%SystemRoot%\\x;%HALVORN_NEVER_SET_1234%";
    EXPECT_TRUE(platform::expandEnvironment(text));
    EXPECT_TRUE(samePath(text.substr(0, text.find(';')), platform::windowsDirectory() + "\\x"))
        << text.c_str();
    // A reference to an unset variable stays as it was, percent signs included, and the call still
    // succeeds.
    EXPECT_TRUE(text.endsWith(";%HALVORN_NEVER_SET_1234%")) << text.c_str();
    String plain = "no references";
    EXPECT_TRUE(platform::expandEnvironment(plain));
    EXPECT_EQ(plain, "no references");
}

// firstCommandToken returns the token and cuts it from the line it is given, so each case checks
// both the result and what is left. The line must be a fresh copy, and its remainder can be
// checked only after the call.
TEST(SystemInfo, FirstCommandToken) {
    struct Case {
        const char* line;
        const char* token;
        const char* rest;
    };
    // Leading blanks go, and one blank after the token goes with it: the third row has two, so its
    // rest is " next". Blanks inside quotes do not end a token, and the quotes themselves are
    // kept. A doubled quote inside quotes becomes one, so ""hi"" turns into "hi" before the
    // closing quote. A line of blanks gives an empty token and an empty rest.
    const Case cases[] = {
        {"  setup.exe /a /n:x", "setup.exe", "/a /n:x"},
        {"\"C:\\Program Files\\a.exe\" /u:\"x y\"", "\"C:\\Program Files\\a.exe\"", "/u:\"x y\""},
        {"/n:\"say \"\"hi\"\"\"  next", "/n:\"say \"hi\"\"", " next"},
        {"alone", "alone", ""},
        {"   ", "", ""},
    };
    for (const Case& c : cases) {
        String line = c.line;
        EXPECT_EQ(firstCommandToken(line), c.token) << c.line;
        EXPECT_EQ(line, c.rest) << c.line;
    }
}

// Only the reported success of each call is checked, not any effect on the screen. The temp folder
// serves as a folder that exists on the running system.
TEST(SystemInfo, ShellNotificationsReachTheShell) {
    EXPECT_TRUE(notifyAssociationsChanged());
    EXPECT_TRUE(notifyFolderUpdated(platform::tempDirectory().c_str()));
    EXPECT_TRUE(refreshDesktop(DesktopOwner::CurrentUser));
    EXPECT_TRUE(refreshDesktop(DesktopOwner::AllUsers));
}

// No sources are chosen here: the test relies on the shell being consulted, which TearDown
// restores after the tests that switch it off.
TEST_F(SpecialFolderSources, EachFolderIsWhatTheShellReports) {
    for (const FolderCase& folder : kFolders) {
        const String path = specialFolder(folder.kind);
        std::printf("[ folder   ] %-16s %s\n", folder.label, path.c_str());
        EXPECT_FALSE(path.empty()) << folder.label;
        // A drive root such as "C:\" is three characters long and needs its backslash, since "C:"
        // alone means the current folder of that drive. Anything longer must come without one.
        if (path.length() > 3) {
            EXPECT_NE(lastChar(path.c_str()), '\\') << folder.label;
        }
        String shell;
        // When the shell has no answer for a number, the comparison is skipped and the path only
        // has to pass the checks above.
        if (folder.shellNumber >= 0 && platform::shellFolderPath(folder.shellNumber, shell)) {
            // The shell's answer is trimmed by the same length rule, so the exact comparison
            // cannot fail over a trailing backslash alone.
            if (shell.length() > 3) shell.removeTrailing('\\');
            EXPECT_EQ(path, shell) << folder.label;
        }
    }
    EXPECT_TRUE(samePath(specialFolder(SpecialFolder::SystemDir), platform::systemDirectory()));
    const char boot = bootDriveLetter();
    std::printf("[ folder   ] boot drive       %c\n", boot);
    EXPECT_TRUE(boot >= 'A' && boot <= 'Z');
}

TEST_F(SpecialFolderSources, RegistryStepWhenTheShellHasNothing) {
    // With the shell left out, the answers below have to come from the registry values that the
    // test reads for itself.
    setSpecialFolderSources(FolderFromRegistry);
    const char* shellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    RegistryKey user;
    // RegistryKey::open returns nonzero on success, hence ASSERT_NE with 0.
    ASSERT_NE(user.open(CurrentUser, shellFolders, RegistryKey::ExistingOnly, RegistryKey::AccessRead), 0);
    String desktop = user.readText("Desktop");
    if (desktop.length() > 3) desktop.removeTrailing('\\');
    // A missing or empty value gives nothing to compare with, so the desktop check is then
    // skipped.
    if (!desktop.empty()) {
        EXPECT_EQ(specialFolder(SpecialFolder::Desktop), desktop);
    }

    // The device path's %SystemRoot% is the Windows folder.
    RegistryKey machine;
    ASSERT_NE(machine.open(LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                           RegistryKey::ExistingOnly, RegistryKey::AccessRead),
              0);
    const String devicePath = machine.readText("DevicePath");
    const String device = specialFolder(SpecialFolder::DevicePath);
    std::printf("[ folder   ] DevicePath value \"%s\" -> %s\n", devicePath.c_str(), device.c_str());
    if (devicePath.startsWithNoCase("%SystemRoot%")) {
        EXPECT_TRUE(device.startsWithNoCase(platform::windowsDirectory().c_str())) << device.c_str();
    }
    // This holds whatever the value contains: no reference may be left in the result, in any
    // letter case.
    EXPECT_EQ(device.findText("%SystemRoot%", 0, String::TextNoCase), -1);

    // Wine's prefix has no DevicePath value: give it one for the moment, then take it away again.
    if (!machine.valueExists("DevicePath")) {
        // The key opened above is for reading only, so writing needs a second one. This branch
        // runs only when the value is absent, so an existing DevicePath is never overwritten.
        RegistryKey writable(Access::Write);
        ASSERT_NE(writable.open(LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                                RegistryKey::ExistingOnly),
                  0);
        // The lower-case name shows that letter case does not matter, and the second entry that
        // text after the reference is kept. With Windows in C:\windows the result is
        // "C:\windows\inf;D:\Drivers".
        ASSERT_TRUE(
            writable.writeText("DevicePath", "%systemroot%\\inf;D:\\Drivers", RegistryKey::AsExpandable));
        // The result is kept and the value deleted before the comparison. An ASSERT between the
        // write and the delete could return early and leave the value in the machine's registry.
        const String written = specialFolder(SpecialFolder::DevicePath);
        writable.deleteValue("DevicePath");
        EXPECT_EQ(written, platform::windowsDirectory() + "\\inf;D:\\Drivers");
    }
}

TEST_F(SpecialFolderSources, FallbacksWithNeitherShellNorRegistry) {
    setSpecialFolderSources(FolderFallbackOnly);
    const String windows = platform::windowsDirectory();
    struct Case {
        SpecialFolder kind;
        String expected;
    };
    // Without sources, a folder is either placed under the Windows folder or given a fixed path on
    // drive c:. User and common kinds share their fallbacks, for example Desktop with
    // CommonDesktop, and both application data kinds end in Common Files.
    const Case cases[] = {
        {SpecialFolder::Desktop, windows + "\\Desktop"},
        {SpecialFolder::Documents, "c:\\My Documents"},
        {SpecialFolder::Favorites, windows + "\\Favorites"},
        {SpecialFolder::Fonts, windows + "\\Fonts"},
        {SpecialFolder::StartMenu, windows + "\\Start Menu"},
        {SpecialFolder::Programs, windows + "\\Start Menu\\Programs"},
        {SpecialFolder::Startup, windows + "\\Start Menu\\Programs\\StartUp"},
        {SpecialFolder::ProgramFiles, "c:\\Program Files"},
        {SpecialFolder::CommonFiles, "c:\\Program Files\\Common Files"},
        {SpecialFolder::AppData, "c:\\Program Files\\Common Files"},
        {SpecialFolder::CommonAppData, "c:\\Program Files\\Common Files"},
        {SpecialFolder::CommonDesktop, windows + "\\Desktop"},
        {SpecialFolder::CommonDocuments, "c:\\My Documents"},
        {SpecialFolder::CommonStartMenu, windows + "\\Start Menu"},
        {SpecialFolder::CommonPrograms, windows + "\\Start Menu\\Programs"},
        {SpecialFolder::CommonStartup, windows + "\\Start Menu\\Programs\\StartUp"},
        {SpecialFolder::Media, windows + "\\Media"},
        {SpecialFolder::DevicePath, windows + "\\INF"},
        {SpecialFolder::WebRoot, "c:\\Inetpub\\wwwroot"},
        {SpecialFolder::SystemDir, windows + "\\System32"},
    };
    for (const Case& c : cases) EXPECT_EQ(specialFolder(c.kind), c.expected) << c.expected.c_str();
    EXPECT_EQ(bootDriveLetter(), 'C');
}

}  // namespace
}  // namespace halvorn
