// Path names: splitting, joining, validity and resolving, on the cases installers meet.
#include "core/path.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// The parts are cut independently, so joining directory and file name need not give the path back.
// The directory keeps its final separator just where it is needed, as in "C:\" or "d:". A dot in a
// folder name does not start an extension: "C:\a.b\c" has none.
TEST(PathParts, DirectoryFileNameExtensionDrive) {
    struct Case {
        const char* path;
        const char* directory;
        const char* fileName;
        const char* ext;
        const char* drive;
        char letter;
    };
    // The directory and the file name differ in how they treat a semicolon. In "C:\a\b;D:\c\d" the
    // directory ends at the last separator before the semicolon, giving "C:\a", but the file name
    // follows the last separator of the whole text, giving "d".
    const Case cases[] = {
        {"C:\\file.txt", "C:\\", "file.txt", "txt", "C:\\", 'C'},
        {"C:\\a\\b.txt", "C:\\a", "b.txt", "txt", "C:\\", 'C'},
        {"file.txt", "", "file.txt", "txt", "", 0},
        {"d:name", "d:", "name", "", "d:", 'D'},
        {"\\\\srv\\share\\x.tar.gz", "\\\\srv\\share", "x.tar.gz", "gz", "", 0},
        {"C:\\a.b\\c", "C:\\a.b", "c", "", "C:\\", 'C'},
        // A semicolon ends the path part: the separator is searched before it, outside quotes.
        {"C:\\a\\b;D:\\c\\d", "C:\\a", "d", "", "C:\\", 'C'},
        {"\"C:\\x;y\\z\";w", "\"C:\\x;y", "z\";w", "", "", 0},
        {"", "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        const String path(c.path);
        EXPECT_EQ(directoryPart(path), c.directory) << c.path;
        EXPECT_EQ(fileNamePart(path), c.fileName) << c.path;
        EXPECT_EQ(extension(path), c.ext) << c.path;
        EXPECT_EQ(drivePart(path), c.drive) << c.path;
        EXPECT_EQ(driveLetter(path), c.letter) << c.path;
    }
    // -1 stands for no separator at all, which keeps it apart from position 0.
    EXPECT_EQ(separatorPosition("abc"), -1);
}

TEST(PathJoin, OneSeparatorBetween) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // A backslash is added when neither side has one, and one is dropped when both do. After a
    // bare "C:" none is added, because "C:\x" would name the root instead of the drive's current
    // folder. An empty side adds no separator.
    const Case cases[] = {
        {"C:\\", "x", "C:\\x"},         {"C:", "x", "C:x"},         {"C:\\a", "\\b", "C:\\a\\b"},
        {"C:\\a\\", "\\b", "C:\\a\\b"}, {"C:\\a", "b", "C:\\a\\b"}, {"", "b", "b"},
        {"C:\\a", "", "C:\\a"},
    };
    for (const Case& c : cases) EXPECT_EQ(join(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
    EXPECT_EQ(join3("C:\\p", "q", "r.txt"), "C:\\p\\q\\r.txt");
}

TEST(PathExtensions, ChangeAddHasSplit) {
    // The new extension may be given with or without its dot. The dot in the folder "a.b" is not
    // touched, and a name without an extension gets one.
    EXPECT_EQ(changeExtension("C:\\a.b\\file.txt", "log"), "C:\\a.b\\file.log");
    EXPECT_EQ(changeExtension("C:\\a.b\\file", ".log"), "C:\\a.b\\file.log");
    EXPECT_EQ(addExtension("readme", "txt"), "readme.txt");
    EXPECT_EQ(addExtension("readme.md", "txt"), "readme.md");
    EXPECT_TRUE(hasExtension("SETUP.EXE", ".exe"));
    EXPECT_TRUE(hasExtension("setup.exe", "EXE"));
    // The whole extension must match, not just its beginning.
    EXPECT_FALSE(hasExtension("setup.exe", "ex"));
    String base, ext;
    // The split is at the last dot, and the dot itself goes to neither part.
    splitExtension("a.tar.gz", base, ext);
    EXPECT_EQ(base, "a.tar");
    EXPECT_EQ(ext, "gz");
    splitExtension("noext", base, ext);
    EXPECT_EQ(base, "noext");
    EXPECT_EQ(ext, "");

    String parent, last;
    EXPECT_TRUE(splitLastComponent("C:\\a\\b", parent, last));
    EXPECT_EQ(parent, "C:\\a");
    EXPECT_EQ(last, "b");
    // A drive colon separates like a backslash but stays with the parent.
    EXPECT_TRUE(splitLastComponent("X:name", parent, last));
    EXPECT_EQ(parent, "X:");
    EXPECT_EQ(last, "name");
    // A single name counts as a success; the empty path below is the case that returns false.
    EXPECT_TRUE(splitLastComponent("alone", parent, last));
    EXPECT_EQ(last, "alone");
    EXPECT_FALSE(splitLastComponent("", parent, last));
}

// parentFolder shortens the path in place and returns whether it changed, so a loop that climbs
// upwards ends at the root. A trailing backslash is ignored first: "C:\a\b\" gives "C:\a", not
// "C:\a\b". For network paths the server name is the last stop.
TEST(PathParentFolder, KeepsEachKindOfRoot) {
    struct Case {
        const char* path;
        bool changed;
        const char* parent;
    };
    const Case cases[] = {
        {"C:\\a\\b", true, "C:\\a"},   {"C:\\a\\b\\", true, "C:\\a"},
        {"C:\\a", true, "C:\\"},       {"C:\\", false, "C:\\"},
        {"\\a\\b", true, "\\a"},       {"\\a", true, "\\"},
        {"\\", false, "\\"},           {"\\\\srv\\share", true, "\\\\srv"},
        {"\\\\srv", false, "\\\\srv"}, {"rel\\x", true, "rel"},
        {"rel", false, "rel"},
    };
    for (const Case& c : cases) {
        String path(c.path);
        EXPECT_EQ(parentFolder(path), c.changed) << c.path;
        EXPECT_EQ(path, c.parent) << c.path;
    }
}

TEST(PathValidity, CharacterSetsByModeAndDoubleBackslashes) {
    struct Case {
        const char* path;
        uint32_t mode;
        bool valid;
    };
    // A double backslash is valid at the start, where it opens a network path, and nowhere else in
    // these rows. PathAllowStar admits "*" but not "?", which needs PathAllowWildcards. With
    // PathTrimFirst the blanks are removed before the checks, so a path of blanks fails as empty.
    const Case cases[] = {
        {"C:\\a\\\\b", 0, false},
        {"\\\\server\\share\\a", 0, true},
        {"C:\\a|b", 0, false},
        {"1:\\a", 0, false},
        {"C:\\Program Files\\App", 0, true},
        {"\"C:\\Program Files\\App\"", 0, true},
        {"C:\\a:b", 0, false},
        {"C:\\a;b", 0, false},
        {"C:\\a/b", 0, false},
        {"C:\\*.txt", 0, false},
        {"C:\\*.txt", PathAllowStar, true},
        {"C:\\?.txt", PathAllowStar, false},
        {"C:\\?.txt", PathAllowWildcards, true},
        {"", 0, false},
        {"   ", PathTrimFirst, false},
        {"  C:\\x  ", PathTrimFirst, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidPath(c.path, c.mode), c.valid) << c.path << " mode " << c.mode;
}

TEST(PathCompare, AbsoluteSameRelative) {
    // Leading blanks are skipped. A drive without a backslash, or a backslash without a drive,
    // still depends on the current folder or drive and is not absolute.
    EXPECT_TRUE(isAbsolutePath("  C:\\x"));
    EXPECT_TRUE(isAbsolutePath("\\\\srv\\s"));
    EXPECT_FALSE(isAbsolutePath("C:x"));
    EXPECT_FALSE(isAbsolutePath("\\x"));
    // Case and trailing backslashes, even doubled ones, make no difference.
    EXPECT_TRUE(samePath("c:\\Windows\\\\", "C:\\WINDOWS"));
    EXPECT_FALSE(samePath("C:\\Windows2", "C:\\Windows"));

    String path = "C:\\Base\\sub\\f.txt";
    EXPECT_TRUE(makeRelative(path, "c:\\base"));
    EXPECT_EQ(path, "sub\\f.txt");
    // "C:\Base" is a prefix of this text but not a parent folder of it; the match must end at a
    // component boundary.
    path = "C:\\Basement\\f.txt";
    EXPECT_FALSE(makeRelative(path, "C:\\Base"));
    path = "C:\\Base\\f.txt";
    EXPECT_TRUE(makeRelative(path, "C:\\Base\\"));
    EXPECT_EQ(path, "f.txt");
}

TEST(PathResolveRelative, EachFormAgainstTheBase) {
    struct Case {
        const char* path;
        const char* base;
        bool changed;
        const char* resolved;
    };
    // The result says whether the path was changed. Each ".." removes one folder of the base, but
    // one too many stays in the text: three of them against "C:\a\b" leave "C:\..\y.txt".
    // "D:y.txt" keeps its own drive and takes the base's folders. A base that is itself relative
    // leaves the path alone.
    const Case cases[] = {
        {"x\\y.txt", "C:\\a\\b", true, "C:\\a\\b\\x\\y.txt"},
        {"..\\y.txt", "C:\\a\\b", true, "C:\\a\\y.txt"},
        {"..\\..\\..\\y.txt", "C:\\a\\b", true, "C:\\..\\y.txt"},
        {"\\y.txt", "C:\\a\\b", true, "C:\\y.txt"},
        {"D:y.txt", "C:\\a\\b", true, "D:\\a\\b\\y.txt"},
        {"D:\\y.txt", "C:\\a", false, "D:\\y.txt"},
        {"\\\\srv\\s\\y", "C:\\a", false, "\\\\srv\\s\\y"},
        {"y", "relative\\base", false, "y"},
        {"y", "\\\\srv\\share", true, "\\\\srv\\share\\y"},
    };
    for (const Case& c : cases) {
        String path(c.path);
        EXPECT_EQ(resolveRelative(path, c.base), c.changed) << c.path;
        EXPECT_EQ(path, c.resolved) << c.path;
    }
}

}  // namespace
}  // namespace halvorn
