// `[[files]]` entries that name a folder or a pattern: what they match, in which order, under which
// installed names, and the errors for empty matches, links leading out and colliding names.
#include <gtest/gtest.h>

#include <fstream>

#include "builder/build_error.h"
#include "builder/file_patterns.h"
#include "builder/project.h"
#include "installer_fixture.h"

namespace halvorn::builder {
namespace {

namespace fs = std::filesystem;

TEST(FilePatterns, PatternsMatchNamesAndFolders) {
    const struct {
        const char* pattern;
        const char* path;
        bool matches;
    } cases[] = {
        {"*.html", "index.html", true},    {"*.html", "sub/index.html", false},
        {"**/*.html", "index.html", true}, {"**/*.html", "a/b/index.html", true},
        {"docs/**", "docs/a/b.txt", true}, {"docs/**", "doc/a.txt", false},
        {"a?c.txt", "abc.txt", true},      {"a?c.txt", "a/c.txt", false},
        {"**/*.pdb", "bin/x.PDB", false},  {".git/**", ".git/objects/ab", true},
        {"a/**/b", "a/b", true},           {"*", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(patternMatches(c.pattern, c.path), c.matches) << c.pattern << " against " << c.path;
}

class BuilderPatterns : public InstallerProjectTest {
protected:
    // Creates the parent folders first, so a test can name a nested path without setting up its
    // tree.
    void file(const std::string& relative, const std::string& text = "x") {
        fs::create_directories((dir_ / relative).parent_path());
        write(relative, text);
    }
    // Keeps the order of p.files and does not sort, so comparing the result checks the expansion
    // order as well as the names.
    std::vector<std::string> names(const Project& p) {
        std::vector<std::string> out;
        for (const ProductFile& f : p.files) out.push_back(f.entry.name.std());
        return out;
    }
    // Returns the message of a BuildError, or "no error" when the project is accepted; other
    // exceptions pass through.
    std::string errorOf(const std::string& toml) {
        try {
            project(toml);
        } catch (const BuildError& e) {
            return e.what();
        }
        return "no error";
    }
    const std::string head_ = "[product]\nname = \"A\"\n";
};

TEST_F(BuilderPatterns, AFolderAndAPatternExpandInByteOrderWithTheirKeys) {
    for (const char* f :
         {"dist/b.exe", "dist/B.dll", "dist/sub/z.txt", "dist/a-b.txt", "dist/a/b.txt", "dist/x.pdb",
          "dist/.git/HEAD", "docs/en/index.html", "docs/en/x.css", "docs/top.html"})
        file(f);
    const Project p = project(head_ + R"(
[[files]]
source = "dist/"
exclude = ["**/*.pdb", ".git/**"]
replace_mode = "never"
[[files]]
source = "docs/**/*.html"
destination = "help"
kind = "InstallDirIfNewer"
)");
    // Entries keep their order in the project, and files are sorted by byte within each. B comes
    // before a because capitals have lower codes, and a-b.txt before a\b.txt because '-' sorts
    // below either slash. For the pattern, the fixed part docs/ is dropped and the rest goes under
    // help, so the en folder survives.
    EXPECT_EQ(names(p), (std::vector<std::string>{"B.dll", "a-b.txt", "a\\b.txt", "b.exe", "sub\\z.txt",
                                                  "help\\en\\index.html", "help\\top.html"}));
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(p.files[i].entry.flags, p.files[0].entry.flags);
    // Without this check the comparison above would also pass if replace_mode were ignored and all
    // flags stayed 0.
    EXPECT_NE(p.files[0].entry.flags, 0);
    EXPECT_EQ(p.files[5].entry.kind, 9);
    EXPECT_EQ(p.files[5].source, dir_ / "docs/en/index.html");
    EXPECT_NE(p.files[5].where.find("project.toml:9: files[1].source"), std::string::npos)
        << p.files[5].where;
    // A folder named without its slash is a folder too.
    EXPECT_EQ(project(head_ + "[[files]]\nsource = \"docs\"\n").files.size(), 3u);
}

TEST_F(BuilderPatterns, LinksAreFollowedOnlyInsideTheProject) {
#ifdef _WIN32
    GTEST_SKIP() << "the builder's links are those of the publisher's Linux tree";
#endif
    file("dist/real/a.txt");
    file("outside/secret.txt");
    // alias gives a second way to the same folder, and loop leads from inside that folder back to
    // dist, so a walk that followed each link blindly would never end.
    fs::create_directory_symlink(dir_ / "dist/real", dir_ / "dist/alias");
    fs::create_directory_symlink(dir_ / "dist", dir_ / "dist/real/loop");
    const Project p = project(head_ + "[[files]]\nsource = \"dist/\"\n");
    // a.txt is installed once under each of its two names, while loop adds nothing. A folder
    // reached twice is thus not a duplicate, but a return to a folder that is still being walked
    // is cut off.
    EXPECT_EQ(names(p), (std::vector<std::string>{"alias\\a.txt", "real\\a.txt"}));

    const fs::path outside = fs::temp_directory_path() / "halvorn-patterns-outside.txt";
    std::ofstream(outside) << "not the publisher's";
    // leak.txt is the one .txt file directly in dist, so the pattern below matches nothing but the
    // link.
    fs::create_symlink(outside, dir_ / "dist/leak.txt");
    const std::string message = errorOf(head_ + "[[files]]\nsource = \"dist/*.txt\"\n");
    EXPECT_NE(message.find("project.toml:4: files[0].source: the symbolic link \"" +
                           (dir_ / "dist/leak.txt").string() + "\" leads outside the project's folder"),
              std::string::npos)
        << message;
    // Excluded, the link is not looked at.
    EXPECT_EQ(project(head_ + "[[files]]\nsource = \"dist/\"\nexclude = [\"leak.txt\"]\n").files.size(), 2u);
    // The target is in the shared temporary folder, outside the project tree, and has to be
    // removed separately.
    fs::remove(outside);
}

TEST_F(BuilderPatterns, ErrorsNameTheEntry) {
    file("dist/a.exe");
    file("dist/b.exe");
    // Readme.txt and docs/readme.TXT differ by letter case alone once the folder is dropped, which
    // makes them collide as installed names although they are two files on disk.
    file("Readme.txt");
    file("docs/readme.TXT");
    const std::pair<std::string, std::string> cases[] = {
        {"[[files]]\nsource = \"dist/*.html\"\n",
         "project.toml:4: files[0].source: \"dist/*.html\" matches no file"},
        {"[[files]]\nsource = \"gone/\"\n",
         "project.toml:4: files[0].source: \"" + (dir_ / "gone").string() + "\" is not a folder"},
        {"[[files]]\nsource = \"dist/\"\nname = \"x.exe\"\n",
         "files[0].name: a folder or pattern installs many files"},
        {"[[files]]\nsource = \"dist/*.exe\"\ndesktop_shortcut = true\n",
         "files[0].desktop_shortcut: \"dist/*.exe\" matches 2 files; desktop_shortcut belongs to an entry of "
         "its own"},
        {"[[files]]\nsource = \"Readme.txt\"\nexclude = [\"x\"]\n",
         "files[0].exclude: exclude is for a source"},
        // The same place: exactly, by letter case, through a pattern, through either slash.
        {"[[files]]\nsource = \"dist/a.exe\"\n[[files]]\nsource = \"dist/*.exe\"\n",
         "project.toml:4: files[0].source already installs \""},
        {"[[files]]\nsource = \"Readme.txt\"\n[[files]]\nsource = \"docs/readme.TXT\"\n",
         "readme.TXT\" installs as \"readme.TXT\", where "},
        {"[[files]]\nsource = \"Readme.txt\"\nname = \"docs/r.txt\"\n[[files]]\nsource = "
         "\"docs/readme.TXT\"\n"
         "name = 'docs\\R.txt'\n",
         "project.toml:7: files[1].source:"},
    };
    for (const auto& [toml, expected] : cases) {
        const std::string message = errorOf(head_ + toml);
        EXPECT_NE(message.find(expected), std::string::npos) << "for:\n" << toml << "\ngot: " << message;
    }
    // Different folders of the installer are different places, and so are destination paths.
    EXPECT_EQ(project(head_ + "[[files]]\nsource = \"Readme.txt\"\n[[files]]\nsource = \"Readme.txt\"\n"
                              "target = '%InstallDir%\\copies\\'\n[[files]]\nsource = \"Readme.txt\"\n"
                              "target = \"renamed.txt\"\n")
                  .files.size(),
              3u);
    // These two names collided above. Here the second entry has another kind, so the comparison
    // has to take the kind into account and not the name alone.
    EXPECT_EQ(project(head_ + "[[files]]\nsource = \"Readme.txt\"\n[[files]]\nsource = \"docs/readme.TXT\"\n"
                              "kind = \"SystemFile\"\n")
                  .files.size(),
              2u);
}

}  // namespace
}  // namespace halvorn::builder
