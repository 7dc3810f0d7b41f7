// Uninstall.DAT as text (the file list, the writer's layout, the tolerant reader) and the text
// side of the pending file operations (pending-rename pairs, wininit.ini lines, the self-removal
// batch).
#include "format/uninstall_data.h"

#include <gtest/gtest.h>

#include "operations/pending_operations_rules.h"

namespace halvorn {
namespace {

// A compact picture of what the reader found, so that a table can state it in one line:
// F file list, S strings, W windows (class/title), A associations, R firewall lines; "|" between items.
std::string describe(const UninstallDataContents& c) {
    std::string out;
    auto list = [&out](const char* tag, const std::vector<std::string>& items) {
        if (items.empty()) return;
        if (!out.empty()) out += ' ';
        out += tag;
        out += '[';
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) out += '|';
            out += items[i];
        }
        out += ']';
    };
    std::vector<std::string> items;
    for (const String& f : c.fileList) items.push_back(f.std());
    list("F", items);
    items.clear();
    for (const auto& [id, text] : c.strings) items.push_back(std::to_string(id) + "=" + text.std());
    list("S", items);
    items.clear();
    for (const AutoCloseEntry& w : c.windows) {
        EXPECT_EQ(w.when, 0x2);
        items.push_back(w.className.std() + "/" + w.title.std());
    }
    list("W", items);
    items.clear();
    for (const FileAssociation& a : c.associations)
        items.push_back(a.extension.std() + "/" + a.fileType.std() + "/" + a.verb.std());
    list("A", items);
    items.clear();
    for (const String& r : c.firewallLines) items.push_back(r.std());
    list("R", items);
    return out;
}

String messageText(int id) {
    return String::formatted("text %d", id);
}

TEST(UninstallFileList, RecordsFilesFoldersAndClassKeys) {
    UninstallFileList list;
    // Drive roots and anything as short are never recorded.
    for (const char* shortPath : {"C:\\", "C:", "", "abc"})
        EXPECT_FALSE(list.add(shortPath, UninstallFolder));
    EXPECT_FALSE(list.add("C:\\", UninstallFile));
    EXPECT_TRUE(list.text().empty());

    EXPECT_TRUE(list.add("C:\\App\\a.exe", UninstallFile));
    EXPECT_TRUE(list.add("C:\\App\\a.exe", UninstallFile));  // files are never merged
    EXPECT_TRUE(list.add("C:\\App\\Data", UninstallFolder));
    EXPECT_FALSE(list.add("c:\\app\\data", UninstallFolder));  // the same folder in other letters
    EXPECT_TRUE(list.add(".demo\\shell", UninstallClassKey));
    EXPECT_FALSE(list.add(".DEMO\\SHELL", 7));  // any other kind is a class key, sharing the set
    EXPECT_FALSE(list.add("C:\\APP\\DATA", UninstallClassKey));  // one set for folders and keys
    EXPECT_TRUE(list.add("Demo.File", 7));
    EXPECT_EQ(list.text().std(),
              "C:\\App\\a.exe\r\nC:\\App\\a.exe\r\n~C:\\App\\Data\r\n!.demo\\shell\r\n!Demo.File\r\n");

    list.clear();
    EXPECT_TRUE(list.text().empty());
    EXPECT_TRUE(list.add("C:\\App\\Data", UninstallFolder));  // forgotten with the rest
}

TEST(UninstallDataText, WithoutOptionalSectionsHoldsTheListAndTheMessages) {
    std::string expected = "C:\\a.txt\r\n\r\n\r\n[Strings]\r\n";
    for (int id : kUninstallMessageIds) expected += String::formatted("~%d\r\ntext %d\r\n", id, id).std();
    EXPECT_EQ(buildUninstallDataText("C:\\a.txt\r\n", messageText, {}, "", "").std(), expected);
    EXPECT_EQ(sizeof kUninstallMessageIds / sizeof kUninstallMessageIds[0], 22u);
}

TEST(UninstallDataText, WritesTheSectionsInOrderAndReadsThemBack) {
    UninstallFileList files;
    files.add("C:\\App\\a.exe", UninstallFile);
    files.add("C:\\App\\Sub", UninstallFolder);
    files.add("Demo.Doc", UninstallClassKey);
    auto messages = [](int id) {
        if (id == 10) return String("first line\r\n  second line\r\nthird");
        if (id == 15) return String();
        return messageText(id);
    };
    const std::vector<AutoCloseEntry> windows = {{"DemoClass", "Demo Window", 0x2}, {"", "Title only", 0x2}};
    const String text = buildUninstallDataText(files.text(), messages, windows, ".dem~!~Demo.Doc~!~open\r\n",
                                               "8080;Demo;3;0\r\n%InstallDir%\\a.exe;Demo;1;\r\n");
    const int32_t autoClose =
        text.findText("\r\n\r\n[AutoClose]\r\nDemoClass\tDemo Window\r\n\tTitle only\r\n");
    const int32_t associations = text.findText("\r\n\r\n[Associations]\r\n.dem~!~Demo.Doc~!~open\r\n");
    const int32_t firewall = text.findText("\r\n\r\n[Firewall]\r\n8080;Demo;3;0\r\n");
    EXPECT_GT(autoClose, text.findText("~80\r\ntext 80\r\n"));
    EXPECT_GT(associations, autoClose);
    EXPECT_GT(firewall, associations);

    const UninstallDataContents back = parseUninstallData(text);
    // The blank lines before "[Strings]" stay in the file list; the uninstaller skips them.
    EXPECT_EQ(describe(UninstallDataContents{back.fileList, {}, {}, {}, {}}),
              "F[C:\\App\\a.exe|~C:\\App\\Sub|!Demo.Doc||]");
    ASSERT_EQ(back.strings.size(), 22u);
    EXPECT_EQ(back.strings[0].second.std(), "first line\r\n  second line\r\nthird");
    EXPECT_EQ(back.strings[1], (std::pair<int, String>(15, "")));
    EXPECT_EQ(back.strings[21], (std::pair<int, String>(80, "text 80")));
    EXPECT_EQ(describe(UninstallDataContents{{}, back.associations, back.firewallLines, {}, back.windows}),
              "W[DemoClass/Demo Window|/Title only] A[.dem/Demo.Doc/open] "
              "R[8080;Demo;3;0|%InstallDir%\\a.exe;Demo;1;]");
}

TEST(UninstallDataText, ReaderEdgeCases) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"a\rb\nc\r\nd\n\re", "F[a|b|c|d|e]"},
        {"a\r\rb", "F[a||b]"},  // two CRs are two breaks
        {"  C:\\x y.txt \t\r\n", "F[C:\\x y.txt]"},
        // Texts keep their inner lines; empty lines at their end are lost.
        {"[Strings]\r\n~10\r\none\r\n\r\n  three\r\n\r\n\r\n~15\r\nx", "S[10=one\r\n\r\n  three|15=x]"},
        // Out of range numbers drop their text with them.
        {"[Strings]\n~0\nzero\n~1001\nbig\n~1000\nlast\n~\nnone", "S[1000=last]"},
        {"[Strings]\n~99999999999\nwrapped?\n~-10\nnegative", ""},
        {"[Strings]\nstray\n~20\ntext", "S[20=text]"},
        // A line starting with "~" or a later section's header ends a text; "[Strings]" does not.
        {"[Strings]\n~30\nbefore\n~ tilde", "S[30=before]"},
        {"[Strings]\n~30\na\n[Strings]\nb\n[Firewall]\n1;n;1;0", "S[30=a\n[Strings]\nb] R[1;n;1;0]"},
        {"[Strings]\n~30\na\n[Firewall]x\nb", "S[30=a]"},
        {"[Strings]\n~34\nmessage\n[AutoClose]\n\tTitle\nClass\nC\tT\tmore",
         "S[34=message] W[/Title|Class/|C/T]"},
        // Lines that name neither a class nor a title make no window.
        {"[AutoClose]\n\t\tx\n \t \n\n", ""},
        // Headers count only as whole lines in their exact letters.
        {"a\n[strings]\n [Strings] \n~10\nx", "F[a|[strings]] S[10=x]"},
        {"[Associations]\n.a~!~t~!~v\n.b~!~t\n.c~!~ ~!~v\n~!~t~!~v\n.d~!~t~!~v~!~w", "A[.a/t/v|.d/t/v~!~w]"},
        {"[Firewall]\n80;a;1;0\n\n", "R[80;a;1;0|]"},
        // A file list after a later header would be read there.
        {"[Firewall]\nC:\\file.txt", "R[C:\\file.txt]"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(parseUninstallData(c.text)), c.expected) << c.text;
}

TEST(PendingRenames, SplitsTheValueKeepingEmptyTargets) {
    using namespace std::string_literals;
    struct Case {
        std::string raw;
        std::vector<std::string> items;
    } cases[] = {
        {"\\??\\C:\\a\0\0\\??\\C:\\b\0!\\??\\C:\\c\0\0"s, {"\\??\\C:\\a", "", "\\??\\C:\\b", "!\\??\\C:\\c"}},
        {"a\0\0b\0\0\0"s, {"a", "", "b", ""}},
        {"a\0\0"s, {"a"}},  // made even by the cleaner
        {"a\0b"s, {"a", "b"}},
        {"\0"s, {""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> items;
        for (const String& s : splitPendingRenames(String(c.raw.data(), static_cast<int32_t>(c.raw.size()))))
            items.push_back(s.std());
        EXPECT_EQ(items, c.items) << c.raw;
    }
    EXPECT_EQ(pendingRenamePath("\\??\\C:\\x").std(), "C:\\x");
    EXPECT_EQ(pendingRenamePath("!\\??\\C:\\x!").std(), "C:\\x!");
    EXPECT_EQ(pendingRenamePath("\\?!").std(), "");
}

TEST(PendingRenames, WithdrawsPairsOfTheGivenFilesAndLogsEachPair) {
    HashTable<String, bool> paths(10);
    paths.set("c:\\app\\a.dll", true);
    paths.set("c:\\app\\b.dll", true);
    const std::vector<String> items = {"\\??\\C:\\App\\A.dll",
                                       "",  // deletion of a listed file
                                       "\\??\\C:\\Other\\x.dll",
                                       "",  // another program's deletion
                                       "\\??\\C:\\Temp\\new.dll",
                                       "!\\??\\C:\\App\\B.dll",  // move onto a listed file
                                       "\\??\\C:\\Temp\\y.dll",
                                       "\\??\\C:\\Other\\y.dll",
                                       "\\??\\"};  // odd: the last source counts as a deletion
    String log("start");
    const PendingCleanup out = cleanPendingRenames(items, paths, &log);
    EXPECT_EQ(out.removedPairs, 3);
    ASSERT_EQ(out.remaining.size(), 4u);
    EXPECT_EQ(out.remaining[0].std(), "\\??\\C:\\Other\\x.dll");
    EXPECT_EQ(out.remaining[1].std(), "");
    EXPECT_EQ(out.remaining[3].std(), "\\??\\C:\\Other\\y.dll");
    ASSERT_EQ(out.sourcesToDrop.size(), 1u);
    EXPECT_EQ(out.sourcesToDrop[0].std(), "C:\\Temp\\new.dll");
    EXPECT_EQ(log.std(),
              "start\r\n"
              "File \"c:\\app\\a.dll\" was removed from the list of pending deletions.\r\n"
              "Ignoring delayed deletion: c:\\other\\x.dll\r\n"
              "File \"c:\\app\\b.dll\" was removed from the list of pending moves.\r\n"
              "Ignoring delayed move: c:\\other\\y.dll\r\n"
              "File \"\" was removed from the list of pending deletions.\r\n");

    const PendingCleanup quiet = cleanPendingRenames(items, HashTable<String, bool>(), nullptr);
    EXPECT_EQ(quiet.removedPairs, 1);  // only the empty path
    EXPECT_TRUE(quiet.sourcesToDrop.empty());
}

TEST(PendingRenames, RenameLinesGoFirstInTheirSection) {
    struct Case {
        const char* ini;
        const char* expected;
    } cases[] = {
        {"", "\r\n[rename]\r\nNUL=C:\\A.TXT"},
        {"[boot]\r\nx=1", "[boot]\r\nx=1\r\n[rename]\r\nNUL=C:\\A.TXT"},
        {"[boot]\r\nx=1\n", "[boot]\r\nx=1\n[rename]\r\nNUL=C:\\A.TXT"},
        {"[Rename]\r\nC:\\OLD=C:\\NEW\r\n[x]", "[Rename]\r\nNUL=C:\\A.TXT\r\nC:\\OLD=C:\\NEW\r\n[x]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withRenameLine(c.ini, "NUL", "C:\\A.TXT").std(), c.expected) << c.ini;
    const String twice = withRenameLine(withRenameLine("", "NUL", "C:\\FIRST"), "NUL", "C:\\SECOND");
    EXPECT_EQ(twice.std(), "\r\n[rename]\r\nNUL=C:\\SECOND\r\nNUL=C:\\FIRST");
}

TEST(SelfRemoval, BatchWaitsForTheProgramThenRemovesFoldersAndItself) {
    const String batch = "C:\\Users\\A B\\Temp\\hs-unins-0000002A.bat";
    EXPECT_EQ(
        selfRemovalBatchText("C:\\Apps\\Demo\\uninst\\setup.exe", "C:\\Apps\\Demo", "uninst", batch).std(),
        "set hs_tries=0\r\n"
        ":Repeat\r\n"
        "attrib -r \"C:\\Apps\\Demo\\uninst\\setup.exe\"\r\n"
        "del \"C:\\Apps\\Demo\\uninst\\setup.exe\"\r\n"
        "if not exist \"C:\\Apps\\Demo\\uninst\\setup.exe\" goto Removed\r\n"
        "set /a hs_tries=hs_tries+1\r\n"
        "if %hs_tries% GEQ 60 goto Removed\r\n"
        "ping -n 2 127.0.0.1 > nul\r\n"
        "goto Repeat\r\n"
        ":Removed\r\n"
        "rd \"C:\\Apps\\Demo\\uninst\"\r\n"
        "rd \"C:\\Apps\\Demo\"\r\n"
        "del \"C:\\Users\\A B\\Temp\\hs-unins-0000002A.bat\"\r\n");
    // Without an uninstall subfolder: the bounded loop, one "rd" and the batch's own deletion. A "%" in a
    // path is doubled so that the interpreter does not read a variable.
    EXPECT_EQ(selfRemovalBatchText("C:\\100%\\u.exe", "C:\\100%", "", "C:\\T\\b.bat").std(),
              "set hs_tries=0\r\n:Repeat\r\nattrib -r \"C:\\100%%\\u.exe\"\r\ndel \"C:\\100%%\\u.exe\"\r\n"
              "if not exist \"C:\\100%%\\u.exe\" goto Removed\r\nset /a hs_tries=hs_tries+1\r\n"
              "if %hs_tries% GEQ 60 goto Removed\r\nping -n 2 127.0.0.1 > nul\r\ngoto Repeat\r\n:Removed\r\n"
              "rd \"C:\\100%%\"\r\ndel \"C:\\T\\b.bat\"\r\n");
    EXPECT_EQ(selfRemovalCommandLine("C:\\windows\\system32\\cmd.exe", batch).std(),
              "\"C:\\windows\\system32\\cmd.exe\" /c \"\"C:\\Users\\A B\\Temp\\hs-unins-0000002A.bat\"\"");
    EXPECT_EQ(selfRemovalBatchName(42).std(), "hs-unins-0000002A.bat");
    EXPECT_NE(selfRemovalBatchName(1), selfRemovalBatchName(2));
}

}  // namespace
}  // namespace halvorn
