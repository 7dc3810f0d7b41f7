// The shortcut phase's decisions: link names, tilde arguments, working folders, default names and
// icons, log lines and uninstall records per place, the root shortcut, the generated text files.
#include "install/shortcut_rules.h"

#include <gtest/gtest.h>

#include "core/os_name.h"
#include "format/script_records.h"

namespace halvorn {
namespace {

// linkFilePath appends ".LNK" only if that text is not yet in the path, in whatever case. The
// search covers the folders too, which is why C:\Links.lnkd\Run stays without an extension.
TEST(ShortcutRules, LinkFileNamesAndWorkingFolders) {
    struct Case {
        const char* path;
        const char* link;
    } links[] = {
        {"C:\\Menu\\Run", "C:\\Menu\\Run.LNK"},
        {"C:\\Menu\\Run.lnk", "C:\\Menu\\Run.lnk"},
        {"C:\\Menu\\Run.Lnk.old", "C:\\Menu\\Run.Lnk.old"},  // ".LNK" anywhere counts
        {"C:\\Links.lnkd\\Run", "C:\\Links.lnkd\\Run"},
        {"C:\\Menu\\Run.txt", "C:\\Menu\\Run.txt.LNK"},
    };
    for (const Case& c : links) EXPECT_EQ(linkFilePath(c.path), c.link) << c.path;

    // Blanks around the folder go first, then one trailing backslash, so a doubled one leaves a
    // single one behind. A bare drive ends with its backslash, because on Windows "C:" alone means
    // the current folder of that drive.
    struct Dir {
        const char* given;
        const char* stored;
    } dirs[] = {
        {"", ""},
        {"   ", ""},
        {"C:", "C:\\"},
        {" D:\\ ", "D:\\"},
        {"C:\\x\\", "C:\\x"},
        {"C:\\x\\\\", "C:\\x\\"},
        {"\\\\srv\\share\\", "\\\\srv\\share"},
    };
    for (const Dir& d : dirs) EXPECT_EQ(linkWorkingDir(d.given), d.stored) << d.given;
}

TEST(ShortcutRules, RecordWorkingFolderFallsBackToTheInstallationDirectory) {
    // Stands in for the disk and knows two folders by their exact text, so a path still carrying
    // blanks or quotes would not be found. C:\Product is not among them: the fallback is returned
    // without being tested.
    const auto exists = [](const String& dir) { return dir == "C:\\Data" || dir == "C:\\My Data"; };
    struct Case {
        const char* given;
        const char* used;
    } cases[] = {
        {"C:\\Data", "C:\\Data"},
        {"  \"C:\\My Data\"  ", "C:\\My Data"},  // trimmed and unquoted before the test
        {"C:\\Missing", "C:\\Product"},
        {"", "C:\\Product"},
        {" \"\" ", "C:\\Product"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordWorkingDir(c.given, "C:\\Product", exists), c.used) << c.given;
}

// The tilde must be the very first character and a quote must follow it; otherwise both strings
// stay as they were. Doubled quotes inside the target become one, and a missing closing quote
// makes the whole rest the target, leaving no arguments.
TEST(ShortcutRules, ATildeInFrontOfTheArgumentsNamesTheTarget) {
    struct Case {
        const char* arguments;
        bool taken;
        const char* target;
        const char* rest;
    } cases[] = {
        {"~\"C:\\Tools\\run.exe\" /quiet /log", true, "C:\\Tools\\run.exe", "/quiet /log"},
        {"~\" C:\\Tools\\run.exe \"", true, "C:\\Tools\\run.exe", ""},
        {"~\"C:\\Say \"\"hi\"\".exe\"   -v ", true, "C:\\Say \"hi\".exe", "-v"},
        {"~\"C:\\unterminated.exe -v", true, "C:\\unterminated.exe -v", ""},
        {"~C:\\run.exe", false, "old", "~C:\\run.exe"},  // no quote: plain arguments
        {" ~\"C:\\x.exe\"", false, "old", " ~\"C:\\x.exe\""},
        {"\"C:\\x.exe\"", false, "old", "\"C:\\x.exe\""},
    };
    for (const Case& c : cases) {
        // Both strings are changed in place, so each row starts with fresh ones. The value "old"
        // shows whether a refused call left the target alone.
        String arguments = c.arguments;
        String target = "old";
        EXPECT_EQ(takeTargetFromArguments(arguments, target), c.taken) << c.arguments;
        EXPECT_EQ(target, c.target) << c.arguments;
        EXPECT_EQ(arguments, c.rest) << c.arguments;
    }
}

// The pattern's %s receives the file name without its folder. Only the first %s is filled; a
// further %s or %d stays as plain text instead of reading an argument that was never passed.
TEST(ShortcutRules, DefaultNamesAndRelativeIcons) {
    EXPECT_EQ(defaultShortcutName("%s", "C:\\Product\\bin\\app.exe"), "app.exe");
    EXPECT_EQ(defaultShortcutName("Start %s now", "app.exe"), "Start app.exe now");
    // A damaged pattern takes only the one text it is given.
    EXPECT_EQ(defaultShortcutName("%s %d %s", "C:\\a.exe"), "a.exe %d %s");

    // An empty icon stays empty instead of turning into the folder itself. A relative one is
    // joined to the folder and ".." is resolved, so C:\P\Uninstall with ..\app.ico gives
    // C:\P\app.ico; a path with a drive is kept.
    EXPECT_EQ(absoluteIcon("", "C:\\P\\Uninstall"), "");
    EXPECT_EQ(absoluteIcon("app.ico", "C:\\P\\Uninstall"), "C:\\P\\Uninstall\\app.ico");
    EXPECT_EQ(absoluteIcon("..\\app.ico", "C:\\P\\Uninstall"), "C:\\P\\app.ico");
    EXPECT_EQ(absoluteIcon("D:\\icons\\app.ico", "C:\\P\\Uninstall"), "D:\\icons\\app.ico");
}

// Whether folders are recorded depends on place and name together. Desktop and StartMenu record
// them only when the name has a folder part, as "Tools\Run" does. Startup does not even then, and
// ExtraFolder does even for a plain "Run".
TEST(ShortcutRules, LogLinesAndUninstallRecordsOfEveryPlace) {
    using P = ShortcutPlace;
    const String link = "C:\\Menu\\Tools\\Run.LNK";
    const String second = "C:\\User Menu\\Tools\\Run.LNK";
    struct Case {
        P place;
        const char* name;
        const char* line;
        bool folders;  // the links' folders are recorded too
    } cases[] = {
        {P::Desktop, "Run", "Desktop Shortcut(Run) >>> C:\\Menu\\Tools\\Run.LNK\r\n", false},
        {P::Desktop, "Tools\\Run", "Desktop Shortcut(Tools\\Run) >>> C:\\Menu\\Tools\\Run.LNK\r\n", true},
        {P::DesktopFolder, "Tools\\Run",
         "Desktop Folder Shortcut(Tools\\Run) >>> C:\\Menu\\Tools\\Run.LNK\r\n", true},
        {P::StartMenu, "Run", "Start Menu Shortcut(Run) >>> C:\\Menu\\Tools\\Run.LNK\r\n", false},
        {P::StartMenu, "Tools\\Run", "Start Menu Shortcut(Tools\\Run) >>> C:\\Menu\\Tools\\Run.LNK\r\n",
         true},
        {P::Startup, "Tools\\Run", "Startup Shortcut(Tools\\Run) >>> C:\\Menu\\Tools\\Run.LNK\r\n", false},
        {P::ExtraFolder, "Run", "Shortcut(Run) >>> C:\\Menu\\Tools\\Run.LNK\r\n", true},
        {P::Uninstaller, "Uninstall X", "Uninstaller Shortcut >>> C:\\Menu\\Tools\\Run.LNK\r\n", false},
        {P::UninstallerInDataFolder, "Uninstall X", "Uninstaller Shortcut >>> C:\\Menu\\Tools\\Run.LNK\r\n",
         false},
        {P::DriveRoot, "Run", "Root Shortcut(Run) >>> C:\\Menu\\Tools\\Run.LNK\r\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortcutLogLine(c.place, c.name, link), c.line);
        // The order matters, since the vectors are compared element by element: first the links,
        // then their folders. Both links are recorded, although the log line names just the first.
        std::vector<UninstallRecord> want = {{link, UninstallFile}, {second, UninstallFile}};
        if (c.folders) {
            want.push_back({"C:\\Menu\\Tools", UninstallFolder});
            want.push_back({"C:\\User Menu\\Tools", UninstallFolder});
        }
        EXPECT_EQ(shortcutRecords(c.place, c.name, {link, second}, ShortcutLife::Removable), want) << c.line;
        // A permanent shortcut leaves no records at all, not even for its folders, so no record
        // would lead to its removal.
        EXPECT_TRUE(shortcutRecords(c.place, c.name, {link, second}, ShortcutLife::Permanent).empty())
            << c.line;
    }
}

// The second Start menu link needs both Windows 95 or 98 and a true second argument; Windows Me
// does not get one.
TEST(ShortcutRules, SecondStartMenuLinkAndRootShortcut) {
    EXPECT_TRUE(startMenuAlsoForCurrentUser(OsWindows95, true));
    EXPECT_TRUE(startMenuAlsoForCurrentUser(OsWindows98, true));
    EXPECT_FALSE(startMenuAlsoForCurrentUser(OsWindows98, false));
    EXPECT_FALSE(startMenuAlsoForCurrentUser(OsWindowsMe, true));
    EXPECT_FALSE(startMenuAlsoForCurrentUser(OsWindows7, true));

    // Only a USB stick or card gets one; a fixed disk never, whatever the script names.
    EXPECT_TRUE(wantsRootShortcut("%InstallDir%\\run.exe", 'E', true));
    // Each of these three calls takes away one condition: the removable drive, the target text,
    // and the drive letter, where 0 means there is none.
    EXPECT_FALSE(wantsRootShortcut("%InstallDir%\\run.exe", 'C', false));
    EXPECT_FALSE(wantsRootShortcut("", 'E', true));
    EXPECT_FALSE(wantsRootShortcut("%InstallDir%\\run.exe", 0, true));
    EXPECT_EQ(rootShortcutPath('E', "Hello on the stick"), "E:\\Hello on the stick.lnk");
}

// Each result pairs an index into the given texts with a file name. Empty texts are skipped and
// use up no number, so {"A", "", " ", "B"} gives index 2 the name readme2.txt. The plain name
// without a number appears only if the single text that is not empty is also the last element.
TEST(ShortcutRules, GeneratedTextFileNames) {
    using Files = std::vector<InfoFile>;
    struct Case {
        std::vector<String> texts;
        Files files;
    } cases[] = {
        {{}, {}},
        {{"", ""}, {}},
        {{"A"}, {{0, "readme.txt"}}},
        {{"", "A"}, {{1, "readme.txt"}}},   // the language's empty text in front
        {{"A", ""}, {{0, "readme1.txt"}}},  // alone, but not the last element
        {{"A", "B"}, {{0, "readme1.txt"}, {1, "readme2.txt"}}},
        {{"A", "", " ", "B"}, {{0, "readme1.txt"}, {2, "readme2.txt"}, {3, "readme3.txt"}}},  // blank counts
    };
    for (const Case& c : cases) EXPECT_EQ(infoFiles(c.texts, "readme"), c.files) << c.texts.size();
    // The parentheses around Files{...} are needed: the preprocessor would otherwise split the
    // macro's arguments at the comma inside the braces.
    EXPECT_EQ(infoFiles({"", "L"}, "eula"), (Files{{1, "eula.txt"}}));
}

}  // namespace
}  // namespace halvorn
