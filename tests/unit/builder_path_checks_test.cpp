// The builder's path checks: installed names that would leave the installation folder, and the
// files a project may read (inside its folder, regular, bounded).
#include "builder/path_checks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "builder/build_error.h"
#include "builder/project.h"
#include "installer_fixture.h"

namespace halvorn::builder {
namespace {

namespace fs = std::filesystem;

// Checks two gates of the builder: which names a file may be installed under, and which files on
// disk a project may read. The name test calls the check directly with a table of names. The other
// tests write a small project.toml, load it through errorOf, which turns a BuildError into text,
// and compare that text with the expected fragment. Each load depends on the project.toml written
// just before it.
TEST(BuilderPathChecks, InstalledNamesStayBelowTheInstallationFolder) {
    // The second member is a fragment of the expected problem, or nullptr for a name that is
    // accepted. Device names count in any letter case and with an extension, as in Con.txt, while
    // com10.txt is an ordinary name. A colon after a single leading letter is reported as a drive,
    // elsewhere as a forbidden character.
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", nullptr},
        {"docs\\b.txt", nullptr},
        {"a b\\c.d.txt", nullptr},
        {"com10.txt", nullptr},
        {"..\\..\\escaped.txt", "\"..\" would leave"},
        {"docs\\..\\..\\x", "\"..\" would leave"},
        {".\\a.txt", "\".\" would leave"},
        {"\\Windows\\win.ini", "absolute"},
        {"C:\\Windows\\win.ini", "drive"},
        {"C:win.ini", "drive"},
        {"a.txt:stream", "':' is not allowed"},
        {"a?.txt", "'?' is not allowed"},
        {"a\tb", "code 9"},
        {"docs\\\\b.txt", "empty folder name"},
        {"docs\\", "empty folder name"},
        {"a.txt.", "ends with a point"},
        {"a.txt ", "ends with a point or blank"},
        {"nul", "device name"},
        {"docs\\Con.txt", "device name"},
        {"", "empty"},
    };
    for (const auto& [name, problem] : cases) {
        const std::optional<std::string> found = installedNameProblem(name);
        if (problem == nullptr) {
            EXPECT_FALSE(found) << name << ": " << found.value_or("");
        } else {
            // ASSERT rather than EXPECT, because the next line dereferences found and must not run
            // when it is empty.
            ASSERT_TRUE(found) << name;
            EXPECT_NE(found->find(problem), std::string::npos) << name << ": " << *found;
        }
    }
}

using BuilderProjectPaths = InstallerProjectTest;

// Catches BuildError alone; another exception type escapes and fails the test. The text "no error"
// stands for success, and callers compare against it.
std::string errorOf(const std::function<void()>& load) {
    try {
        load();
    } catch (const BuildError& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(BuilderProjectPaths, FilesOutsideTheProjectFolderNeedAllowOutside) {
    // The file sits beside the project folder and takes its name from it: a folder p gets
    // p-outside.txt. That lets the cases reach it as "../p-outside.txt", by absolute path and
    // through the link.
    const fs::path outside = dir_.parent_path() / (dir_.filename().string() + "-outside.txt");
    std::ofstream(outside) << "secret";
    write("files/a.txt", "a");
    // A link out of the folder (where the system lets us make one: not under Wine).
    std::error_code noLinks;
    // The link points at the parent folder, so files/up/ leads out although the path has no ".."
    // in it. The error_code overload reports failure without throwing.
    fs::create_directory_symlink(dir_.parent_path(), dir_ / "files" / "up", noLinks);
    struct Case {
        std::string toml;
        const char* error;  // with OutsidePaths::Refused; nullptr: accepted
    };
    const std::string head = "[product]\nname = \"A\"\n";
    const Case cases[] = {
        {head + "[[files]]\nsource = \"files/a.txt\"\n", nullptr},
        {head + "[[files]]\nsource = \"files/../files/a.txt\"\n", nullptr},
        {head + "[[files]]\nsource = \"../" + outside.filename().string() + "\"\n",
         "project.toml:4: files[0].source: \"../"},
        {head + "[[files]]\nsource = \"" + outside.generic_string() + "\"\n",
         "lies outside the project's folder"},
        {head + "[[files]]\nsource = \"files/up/" + outside.filename().string() + "\"\n",
         "lies outside the project's folder"},
        {head + "[wizard]\nlicense_files = [\"../" + outside.filename().string() + "\"]\n",
         "project.toml:4: wizard.license_files: \"../"},
    };
    for (const Case& c : cases) {
        // Without the link its path does not exist, so that case would fail for the wrong reason.
        if (noLinks && c.toml.find("files/up/") != std::string::npos) continue;
        write("project.toml", c.toml);
        const std::string refused = errorOf([&] { loadProject(dir_ / "project.toml"); });
        if (c.error == nullptr)
            EXPECT_EQ(refused, "no error") << c.toml;
        else
            EXPECT_NE(refused.find(c.error), std::string::npos) << c.toml << "\ngot: " << refused;
        // The same project must load once outside paths are allowed, which shows that the location
        // was the sole objection.
        EXPECT_EQ(errorOf([&] { loadProject(dir_ / "project.toml", OutsidePaths::Allowed); }), "no error")
            << c.toml;
    }
    // It lies next to dir_, not in it, so removing the project folder would leave it behind.
    fs::remove(outside);
}

TEST_F(BuilderProjectPaths, OnlyRegularFilesOfBoundedSizeAreRead) {
    write("big.txt", "");
    // One byte over the limit is the smallest size that must be refused.
    fs::resize_file(dir_ / "big.txt", kMaxProjectFileBytes + 1);  // sparse: nothing is written
    fs::create_directory(dir_ / "folder");
    const std::pair<std::string, const char*> cases[] = {
        {"[wizard]\nlicense_files = [\"/dev/zero\"]\n", "not a regular file"},
        {"[wizard]\nlicense_files = [\"folder\"]\n", "not a regular file"},
        {"[wizard]\nlicense_files = [\"big.txt\"]\n", "larger than"},
    };
    for (const auto& [toml, expected] : cases) {
        write("project.toml", "[product]\nname = \"A\"\n" + toml);
        // Outside paths are allowed here so that /dev/zero gets past the location check and is
        // refused for not being a regular file. Reading it to its end would never finish.
        const std::string message =
            errorOf([&] { loadProject(dir_ / "project.toml", OutsidePaths::Allowed); });
        EXPECT_NE(message.find(expected), std::string::npos) << toml << "\ngot: " << message;
        EXPECT_NE(message.find("project.toml:4: wizard.license_files"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace halvorn::builder
