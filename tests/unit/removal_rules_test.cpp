// The uninstaller's pure decisions: quoted lists of the product key, walks, counts and lines.
#include "uninstall/removal_rules.h"

#include <gtest/gtest.h>

#include "format/registration.h"

namespace halvorn {
namespace {

// Pairs read before a broken one are kept, and nothing after it is looked at, even if it is well
// formed. Blanks, tabs and line breaks may stand around the quoted parts, but an unquoted or empty
// part ends the list.
TEST(RemovalRules, ProductFontsArePairsUpToTheFirstBrokenOne) {
    struct Case {
        const char* text;
        std::vector<std::pair<const char*, const char*>> fonts;
    };
    const Case cases[] = {
        {"", {}},
        {"\"Halvorn Sans (TrueType)\" \"hsans.ttf\"", {{"Halvorn Sans (TrueType)", "hsans.ttf"}}},
        {"\"A\"\"B\" \"b.ttf\"", {{"A\"B", "b.ttf"}}},  // without a blank, two quotes are one inside
        {" \r\n\"A\"\t\"a.ttf\"\r\n \"B\" \"b.fon\" ", {{"A", "a.ttf"}, {"B", "b.fon"}}},
        {"\"Say \"\"Hi\"\"\" \"hi.ttf\"", {{"Say \"Hi\"", "hi.ttf"}}},  // doubled quotes inside
        {"\"A\" \"a.ttf\" \"B\"", {{"A", "a.ttf"}}},                    // the file is missing
        {"\"A\" \"\" \"B\" \"b.ttf\"", {}},                             // an empty file ends the list
        {"\"\" \"a.ttf\"", {}},                                         // an empty name too
        {"A \"a.ttf\"", {}},                                            // not quoted
        {"\"A\" a.ttf", {}},
    };
    for (const Case& c : cases) {
        const std::vector<ProductFont> fonts = parseProductFonts(c.text);
        // An assertion, not an expectation, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(fonts.size(), c.fonts.size()) << c.text;
        for (size_t i = 0; i < fonts.size(); ++i) {
            EXPECT_EQ(fonts[i].name, c.fonts[i].first) << c.text;
            EXPECT_EQ(fonts[i].file, c.fonts[i].second) << c.text;
        }
    }
}

// The installer writes "ProductFonts" and the uninstaller reads it: names with quotes, blanks and
// Latin-1 letters come back as they went in.
TEST(RemovalRules, ProductFontsComeBackAsTheInstallerWroteThem) {
    // The name that is a single quote is the hardest case: doubled inside its own quotes it
    // becomes four quotes in a row, which must not read as two empty names.
    const std::vector<std::pair<String, String>> written = {
        {"Halvorn Sans (TrueType)", "hsans.ttf"},
        {"Say \"Hi\" Bold", "say \"hi\".ttf"},
        {"\"", "q.ttf"},
        {"Caf\xE9", "cafe.fon"},
    };
    String text;
    for (const auto& [name, file] : written) appendProductFont(text, name, file);
    // Fixes the written form as well: one blank between name and file, and one before the next
    // pair. The round trip alone would miss a change here, as the reader accepts other blanks too.
    EXPECT_TRUE(text.startsWith("\"Halvorn Sans (TrueType)\" \"hsans.ttf\" \"Say \"\"Hi\"\" Bold\" "));
    const std::vector<ProductFont> fonts = parseProductFonts(text);
    ASSERT_EQ(fonts.size(), written.size()) << text.c_str();
    for (size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_EQ(fonts[i].name, written[i].first);
        EXPECT_EQ(fonts[i].file, written[i].second);
    }
}

// Each marker is cut from the path and turned into one flag: a caret means self-registering, a
// trailing blank means kept, and the byte A9 means type library.
TEST(RemovalRules, SharedFilesCarryTheirMarkers) {
    // The literal is split after "say " only for its length; the two halves are joined into one
    // text.
    const String text(
        "\"C:\\S\\plain.dll\";\"C:\\S\\com.dll^\";\"C:\\S\\kept.dll \";\"C:\\S\\lib.tlb\xA9\";\"C:\\S\\say "
        "\"\"x\"\".dll\"");
    const std::vector<SharedFileEntry> entries = parseSharedFiles(text);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].path, "C:\\S\\plain.dll");
    // The flags are joined with "or", so this one check fails if any of the three is set.
    EXPECT_FALSE(entries[0].selfRegistering || entries[0].kept || entries[0].typeLibrary);
    EXPECT_EQ(entries[1].path, "C:\\S\\com.dll");
    EXPECT_TRUE(entries[1].selfRegistering);
    EXPECT_FALSE(entries[1].kept || entries[1].typeLibrary);
    EXPECT_EQ(entries[2].path, "C:\\S\\kept.dll");
    EXPECT_TRUE(entries[2].kept);
    EXPECT_FALSE(entries[2].selfRegistering || entries[2].typeLibrary);
    EXPECT_EQ(entries[3].path, "C:\\S\\lib.tlb");
    EXPECT_TRUE(entries[3].typeLibrary);
    EXPECT_FALSE(entries[3].selfRegistering || entries[3].kept);
    // Doubled quotes are undone in the path, just as in the font list.
    EXPECT_EQ(entries[4].path, "C:\\S\\say \"x\".dll");
}

// Unlike the font list, this one allows no blanks between entries: after a semicolon the next
// character has to be a quote. One semicolon at the very end does no harm.
TEST(RemovalRules, SharedFilesEndAtTheFirstUnreadableEntry) {
    struct Case {
        const char* text;
        size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"\"C:\\a.dll\"", 1},
        {"\"C:\\a.dll\";", 1},
        {"\"C:\\a.dll\"; \"C:\\b.dll\"", 1},  // a blank after the separator is not skipped
        {"\"C:\\a.dll\";;\"C:\\b.dll\"", 1},  // only one separator is removed
        {"\"C:\\a.dll\";\"\";\"C:\\b.dll\"", 1},
        {"\"C:\\a.dll\";\"^\";\"C:\\b.dll\"", 1},  // empty once its marker is gone
        {"C:\\a.dll;\"C:\\b.dll\"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSharedFiles(c.text).size(), c.count) << c.text;
}

// A count above 1 is written back lowered by one. At 1 the value is deleted instead of being
// stored as 0, and a count already at 0 or below is left as it is. In both of those cases release
// is set, as no other user is counted.
TEST(RemovalRules, LoweringSharedCounts) {
    struct Case {
        int64_t count;
        SharedCountChange::Action action;
        int32_t newCount;
        bool release;
    };
    const Case cases[] = {
        {3, SharedCountChange::Write, 2, false},      {2, SharedCountChange::Write, 1, false},
        {1, SharedCountChange::DeleteValue, 0, true}, {0, SharedCountChange::Leave, 0, true},
        {-4, SharedCountChange::Leave, 0, true},
    };
    for (const Case& c : cases) {
        const SharedCountChange change = lowerSharedCount(c.count);
        EXPECT_EQ(change.action, c.action) << c.count;
        // The new count has a meaning only when it is to be written, so the other actions do not
        // check it.
        if (c.action == SharedCountChange::Write) {
            EXPECT_EQ(change.newCount, c.newCount) << c.count;
        }
        EXPECT_EQ(change.release, c.release) << c.count;
    }
}

// A subfolder's path is longer than its parent's, so this order puts C:\P\a\bb\c before C:\P\a\bb
// and that before C:\P\a, and a parent comes up only after its subfolders. The three paths of
// equal length need a stable sort to stay in order.
TEST(RemovalRules, FoldersGoLongestFirstAndEqualLengthsKeepTheirOrder) {
    std::vector<String> folders = {"C:\\P\\a", "C:\\P\\a\\bb\\c", "C:\\P\\x", "C:\\P\\a\\bb", "C:\\P\\y"};
    sortFoldersLongestFirst(folders);
    const std::vector<String> expected = {"C:\\P\\a\\bb\\c", "C:\\P\\a\\bb", "C:\\P\\a", "C:\\P\\x",
                                          "C:\\P\\y"};
    EXPECT_EQ(folders, expected);
}

TEST(RemovalRules, WalkingUpFoldersAndKeys) {
    struct Case {
        const char* path;
        const char* folderParent;  // null: no step
        const char* keyParent;
    };
    const Case cases[] = {
        {"C:\\P\\App\\Sub", "C:\\P\\App", "C:\\P\\App"},
        {"C:\\P\\App\\Sub\\", "C:\\P\\App", "C:\\P\\App"},
        {"C:\\App", "C:\\", "C:"},
        {"C:\\", nullptr, nullptr},
        {"Vendor\\Product", "Vendor", "Vendor"},
        {"Vendor", nullptr, nullptr},
        {"\\\\server\\share\\dir", "\\\\server\\share", "\\\\server\\share"},
    };
    for (const Case& c : cases) {
        String folder = c.path;
        // Both functions change their argument in place and return false when there is no step to
        // take. The text must then be unchanged, so that a loop can stop on the result and still
        // hold the last path.
        EXPECT_EQ(cutLastComponent(folder), c.folderParent != nullptr) << c.path;
        EXPECT_EQ(folder, c.folderParent ? c.folderParent : c.path) << c.path;
        String key = c.path;
        EXPECT_EQ(registryParentPath(key), c.keyParent != nullptr) << c.path;
        EXPECT_EQ(key, c.keyParent ? c.keyParent : c.path) << c.path;
    }
}

TEST(RemovalRules, FoldersOfTheRun) {
    // The root needs a letter and a colon, and the letter keeps its case. Network paths and a
    // digit before the colon give an empty root.
    EXPECT_EQ(driveRootOf("D:\\Apps\\Tool"), "D:\\");
    EXPECT_EQ(driveRootOf("d:"), "d:\\");
    EXPECT_EQ(driveRootOf("\\\\server\\share\\Tool"), "");
    EXPECT_EQ(driveRootOf("1:\\x"), "");
    EXPECT_EQ(driveRootOf(""), "");

    // An empty subfolder name means the install folder itself, without a backslash added. With a
    // name, a backslash already at the end is not doubled.
    EXPECT_EQ(uninstallFolderOf("C:\\Apps\\Tool", ""), "C:\\Apps\\Tool");
    EXPECT_EQ(uninstallFolderOf("C:\\Apps\\Tool", "uninst"), "C:\\Apps\\Tool\\uninst");
    EXPECT_EQ(uninstallFolderOf("C:\\Apps\\Tool\\", "uninst"), "C:\\Apps\\Tool\\uninst");
}

// Only the two system folders themselves are refused, in either letter case, not what lies below
// them or merely begins alike: C:\Program Files\Tool and C:\WindowsApps both pass.
TEST(RemovalRules, InstallTreeRefusals) {
    struct Case {
        const char* folder;
        bool removable;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Tool", true},
        {"C:\\Program Files", false},
        {"c:\\program files\\", false},
        {"C:\\Program Files\\\\", true},  // only one trailing backslash is ignored
        {"C:\\windows", false},
        {"C:\\Windows\\", false},
        {"C:\\WindowsApps", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(installTreeRemovable(c.folder, "C:\\Program Files", "C:\\Windows"), c.removable)
            << c.folder;
    // The trailing backslash is ignored on the system folder's side of the comparison too.
    EXPECT_FALSE(installTreeRemovable("C:\\Program Files", "C:\\Program Files\\", "C:\\Windows"));
}

// The characters are taken out, not replaced, so the letters around them close up. An empty
// product name still leaves the blank before the word.
TEST(RemovalRules, AssociationBackupNameDropsBreaksTabsAndBackslashes) {
    EXPECT_EQ(associationBackupName("Halvorn Viewer"), "Halvorn Viewer Backup");
    EXPECT_EQ(associationBackupName("A\\B\r\nC\tD"), "ABCD Backup");
    EXPECT_EQ(associationBackupName(""), " Backup");
}

// The results follow 11 + index * 82 / count in whole numbers: 9 of 10 gives 73 on top of 11, so
// 84. The index starts at 0, so the last file stays below 93.
TEST(RemovalRules, ListedFileProgressRunsFrom11To93) {
    EXPECT_EQ(listedFileProgress(0, 10), 11);
    EXPECT_EQ(listedFileProgress(5, 10), 52);
    EXPECT_EQ(listedFileProgress(9, 10), 84);
    EXPECT_EQ(listedFileProgress(1, 3), 38);
    EXPECT_EQ(listedFileProgress(3000000, 3000001), 92);  // no overflow on long lists
}

// A line needs exactly four fields and none may be empty, which is stricter than
// parseFirewallException, where an empty target or last field passes. The third field works as
// bits: 1 is TCP, 2 is UDP, 3 both. The last field may hold any text, as the "x" shows.
TEST(RemovalRules, FirewallLines) {
    struct Case {
        const char* line;
        bool valid;
        bool isPort;
        int32_t port;
        bool tcp, udp;
        const char* program;
    };
    // Only a target made up of digits alone is a port. "80a" is taken as a program and leaves the
    // port at 0.
    const Case cases[] = {
        {"8080;Web;1;0", true, true, 8080, true, false, ""},
        {"53;DNS;3;0", true, true, 53, true, true, ""},
        {"5000;Media;2;x", true, true, 5000, false, true, ""},
        {"%InstallDir%\\tool.exe;Tool;0;0", true, false, 0, false, false, "%InstallDir%\\tool.exe"},
        {"80a;Mixed;1;0", true, false, 0, false, false, "80a"},
        {"8080;;1;0", false, false, 0, false, false, ""},  // an empty field
        {"8080;Web;1", false, false, 0, false, false, ""},
        {"8080;Web;1;0;extra", false, false, 0, false, false, ""},
        {"", false, false, 0, false, false, ""},
    };
    for (const Case& c : cases) {
        const std::optional<FirewallRule> rule = parseFirewallLine(c.line);
        // Must be an assertion: the checks below read through the optional, which needs a value.
        ASSERT_EQ(rule.has_value(), c.valid) << c.line;
        if (!rule) continue;
        EXPECT_EQ(rule->isPort, c.isPort) << c.line;
        EXPECT_EQ(rule->port, c.port) << c.line;
        EXPECT_EQ(rule->tcp, c.tcp) << c.line;
        EXPECT_EQ(rule->udp, c.udp) << c.line;
        EXPECT_EQ(rule->program, c.program) << c.line;
    }
}

}  // namespace
}  // namespace halvorn
