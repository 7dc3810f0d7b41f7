// Which records of a (possibly tampered) Uninstall.DAT the uninstaller acts on.
#include "uninstall/path_confinement_rules.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// Five folders are offered and three are kept. The tests compare records with the kept ones, so
// adding a root here changes the count checked below.
ConfinementRoots productRoots() {
    ConfinementRoots roots;
    roots.add("C:\\Program Files\\Hello");
    roots.add("C:\\Users\\ann\\Start Menu\\Programs\\");  // a trailing backslash is dropped
    roots.add("\\\\server\\share\\Tools");
    roots.add("C:\\");  // a drive root is never a root
    // Left out because of its ".." component; accepting it would make C:\Windows a root.
    roots.add("C:\\Program Files\\..\\Windows");
    return roots;
}

// normaliseStoredPath edits its argument in place and returns the reason for a refusal, or None.
// Accepted paths have single backslashes and no trailing one, except that a drive root keeps its
// own. Letter case is preserved.
TEST(PathConfinementRules, StoredPathsNormaliseOrAreRefused) {
    struct Case {
        const char* raw;
        PathRefusal refusal;
        const char* normalised;  // when accepted
    };
    // The reserved names are compared without regard to case, up to the first dot and without
    // spaces before it, so "com7 .log" is the device com7. The whole name must match: com10 and
    // console are ordinary names.
    const Case cases[] = {
        {"C:\\App\\a.txt", PathRefusal::None, "C:\\App\\a.txt"},
        {"c:/App//sub\\\\a.txt", PathRefusal::None, "c:\\App\\sub\\a.txt"},
        {"C:\\App\\sub\\", PathRefusal::None, "C:\\App\\sub"},
        {"C:\\", PathRefusal::None, "C:\\"},
        {"\\\\server\\share\\a.txt", PathRefusal::None, "\\\\server\\share\\a.txt"},
        {"", PathRefusal::Empty, ""},
        {"a.txt", PathRefusal::Relative, ""},
        {"..\\a.txt", PathRefusal::Relative, ""},
        {"\\Windows\\win.ini", PathRefusal::Relative, ""},  // the current drive's root
        {"C:Windows\\win.ini", PathRefusal::Relative, ""},  // the drive's current folder
        {"1:\\a.txt", PathRefusal::Relative, ""},
        {"\\\\server", PathRefusal::Relative, ""},
        {"\\\\?\\C:\\Windows\\win.ini", PathRefusal::DevicePrefix, ""},
        {"\\\\.\\PhysicalDrive0", PathRefusal::DevicePrefix, ""},
        {"C:\\App\\..\\Windows\\win.ini", PathRefusal::DotComponent, ""},
        {"C:\\App\\.\\a.txt", PathRefusal::DotComponent, ""},
        {"C:\\App\\a.txt:stream", PathRefusal::BadCharacter, ""},
        {"C:\\App\\a?.txt", PathRefusal::BadCharacter, ""},
        {"C:\\App\\a.txt.", PathRefusal::BadCharacter, ""},
        {"C:\\App\\a.txt ", PathRefusal::BadCharacter, ""},
        {"C:\\App\\a\tb", PathRefusal::BadCharacter, ""},
        {"C:\\App\\nul", PathRefusal::DeviceName, ""},
        {"C:\\App\\Con.txt", PathRefusal::DeviceName, ""},
        {"C:\\App\\com7 .log", PathRefusal::DeviceName, ""},
        {"C:\\App\\LPT1", PathRefusal::DeviceName, ""},
        {"C:\\App\\com10", PathRefusal::None, "C:\\App\\com10"},
        {"C:\\App\\console", PathRefusal::None, "C:\\App\\console"},
    };
    for (const Case& c : cases) {
        String path = c.raw;
        EXPECT_EQ(normaliseStoredPath(path), c.refusal) << c.raw;
        // After a refusal the content of path is not checked, so callers should not rely on it.
        if (c.refusal == PathRefusal::None) {
            EXPECT_EQ(path, c.normalised) << c.raw;
        }
    }
    // Text after a NUL would be invisible to the system.
    String withNul("C:\\Program Files\\Hello\\a.txt\0..\\..\\Windows", 42);
    // The length 42 is given explicitly because a plain C string would end at the NUL: 28
    // characters before it, the NUL itself, and 13 after it.
    EXPECT_EQ(normaliseStoredPath(withNul), PathRefusal::Nul);
}

TEST(PathConfinementRules, RecordsMustLieBelowTheInstallationsFolders) {
    const ConfinementRoots roots = productRoots();
    // Checked first, since the table below means nothing if a refused folder became a root or a
    // good one was lost.
    ASSERT_EQ(roots.folders().size(), 3u);
    struct Case {
        const char* raw;
        PathRefusal file;
        PathRefusal folder;
    };
    // A root covers what lies below it, not itself, so a record naming it gives IsRoot. The match
    // ignores case and must end at a component boundary: HelloWorld is not inside Hello.
    // Normalising comes first, so a path with ".." is refused for that even though it begins with
    // a root's text. The shortcut exception covers location alone; a relative "Hello.lnk" is still
    // refused.
    const Case cases[] = {
        {"C:\\Program Files\\Hello\\bin\\app.exe", PathRefusal::None, PathRefusal::None},
        {"c:\\program files\\hello\\APP.EXE", PathRefusal::None, PathRefusal::None},
        {"C:\\Program Files\\Hello", PathRefusal::IsRoot, PathRefusal::IsRoot},
        {"C:\\Program Files\\Hello\\", PathRefusal::IsRoot, PathRefusal::IsRoot},
        {"C:\\Program Files\\HelloWorld\\x.txt", PathRefusal::OutsideRoots, PathRefusal::OutsideRoots},
        {"C:\\Program Files", PathRefusal::OutsideRoots, PathRefusal::OutsideRoots},
        {"C:\\Windows\\system32\\kernel32.dll", PathRefusal::OutsideRoots, PathRefusal::OutsideRoots},
        {"D:\\Program Files\\Hello\\x.txt", PathRefusal::OutsideRoots, PathRefusal::OutsideRoots},
        {"C:\\Program Files\\Hello\\..\\..\\Windows\\win.ini", PathRefusal::DotComponent,
         PathRefusal::DotComponent},
        {"C:\\Users\\ann\\Start Menu\\Programs\\Hello\\Hello.lnk", PathRefusal::None, PathRefusal::None},
        {"C:\\Users\\ann\\Start Menu\\Programs", PathRefusal::IsRoot, PathRefusal::IsRoot},
        {"\\\\server\\share\\Tools\\t.dll", PathRefusal::None, PathRefusal::None},
        {"\\\\server\\share\\t.dll", PathRefusal::OutsideRoots, PathRefusal::OutsideRoots},
        // A shortcut file may lie in any folder the script named; its folder may not.
        {"E:\\Extra\\Hello.lnk", PathRefusal::None, PathRefusal::OutsideRoots},
        {"Hello.lnk", PathRefusal::Relative, PathRefusal::Relative},
    };
    for (const Case& c : cases) {
        // The confine functions normalise their argument in place, so the file check and the
        // folder check each start from a fresh copy of the raw text.
        String file = c.raw;
        EXPECT_EQ(confineFileRecord(file, roots), c.file) << c.raw;
        String folder = c.raw;
        EXPECT_EQ(confineFolderRecord(folder, roots), c.folder) << c.raw;
    }
    // Forward slashes, a doubled slash and a trailing one are cleaned up before the comparison,
    // and the caller gets the cleaned path back.
    String folder = "C:/Program Files//Hello/sub/";
    EXPECT_EQ(confineFolderRecord(folder, roots), PathRefusal::None);
    EXPECT_EQ(folder, "C:\\Program Files\\Hello\\sub");
    // An assertion that stops the test, because the next line dereferences the pointer.
    ASSERT_NE(roots.holderOf(folder), nullptr);
    EXPECT_EQ(*roots.holderOf(folder), "C:\\Program Files\\Hello");
}

// A key passes when it equals the extension or the file type of one of the associations, ignoring
// case. A key below an accepted one, such as its "shell", is not accepted by itself.
TEST(PathConfinementRules, ClassKeysOnlyAsTheAssociationsNameThem) {
    FileAssociation a;
    a.extension = ".hlo";
    a.fileType = "Hello.Document";
    a.verb = "open";
    const std::vector<FileAssociation> associations{a};
    EXPECT_EQ(confineClassKey(".HLO", associations), PathRefusal::None);
    EXPECT_EQ(confineClassKey("hello.document", associations), PathRefusal::None);
    EXPECT_EQ(confineClassKey("Hello.Document\\shell", associations), PathRefusal::UnknownClassKey);
    EXPECT_EQ(confineClassKey("CLSID", associations), PathRefusal::UnknownClassKey);
    EXPECT_EQ(confineClassKey(".exe", associations), PathRefusal::UnknownClassKey);
    EXPECT_EQ(confineClassKey("", associations), PathRefusal::Empty);
    // Without associations no class key can match, so even the extension accepted above is
    // refused.
    EXPECT_EQ(confineClassKey(".hlo", {}), PathRefusal::UnknownClassKey);
}

}  // namespace
}  // namespace halvorn
