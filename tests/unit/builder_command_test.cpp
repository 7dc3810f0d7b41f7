// The builder's command line and its help for a publisher: help and version texts, exit codes,
// suggestions for misspelt names, and warnings that --werror turns into a failed build.
#include <gtest/gtest.h>

#include <sstream>

#include "builder/build_error.h"
#include "builder/command.h"
#include "builder/project.h"
#include "builder/suggestions.h"
#include "installer_fixture.h"
#include "project_errors.h"

namespace halvorn::builder {
namespace {

namespace fs = std::filesystem;

// What one command leaves behind: its exit code and the two streams kept apart, so a test can tell
// help on the output from complaints on the error stream.
struct CommandRun {
    int code;
    std::string out, err;
};

// The second argument is the builder's own path. Its directory does not exist, so no stub can be
// found beside it, and a test that really builds has to pass --stub.
CommandRun run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = runCommand(args, "/nowhere/halvorn", out, err);
    return {code, out.str(), err.str()};
}

TEST(BuilderCommand, HelpVersionAndBadCommandLines) {
    // Asking for help or the version ends with 0 and is checked on the output stream. A wrong
    // command line ends with 2, and its message on the error stream must name the argument at
    // fault or what to type instead.
    const struct {
        std::vector<std::string> args;
        int code;
        const char* inOut;
        const char* inErr;
    } cases[] = {
        {{"--version"}, 0, "halvorn 0.", ""},
        {{"--help"}, 0, "build", ""},
        {{"help"}, 0, "inspect", ""},
        {{"help", "build"}, 0, "--volume-size", ""},
        {{"build", "--help"}, 0, "--werror", ""},
        {{"inspect", "--help"}, 0, "installer", ""},
        {{}, 2, "", "build"},
        {{"build"}, 2, "", "project is required"},
        {{"frobnicate"}, 2, "", "halvorn help"},
        {{"help", "frobnicate"}, 2, "", "the commands are build and inspect"},
        {{"build", "p.toml", "--arch", "arm"}, 2, "", "--arch"},
        {{"build", "p.toml", "--volume-size", "0"}, 2, "", "--volume-size"},
        {{"build", "a.toml", "b.toml"}, 2, "", "b.toml"},
        {{"inspect"}, 2, "", "installer is required"},
    };
    for (const auto& c : cases) {
        const CommandRun r = run(c.args);
        // The arguments are joined only to label a failing row.
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(r.code, c.code) << joined << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << joined << "\n" << r.out;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << joined << "\n" << r.err;
    }
}

TEST(BuilderSuggestions, TheClosestNameOrTheChoices) {
    // The options are deliberately not in alphabetical order, while the list expected for
    // "Restart" is, so the choices must come out sorted.
    const std::vector<std::string> options = {"AskStartMenuFolder", "AskInstallDir", "UninstallSupport"};
    // The first three rows are near misses: a letter in the wrong case, two letters swapped and
    // one letter left out. The last resembles no option, so the choices are listed instead.
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"AskStartmenuFolder", " (did you mean `AskStartMenuFolder`?)"},
        {"AskStartMenuFodler", " (did you mean `AskStartMenuFolder`?)"},
        {"UninstalSupport", " (did you mean `UninstallSupport`?)"},
        {"Restart", " (one of AskInstallDir, AskStartMenuFolder, UninstallSupport)"},
    };
    for (const auto& c : cases) EXPECT_EQ(suggestionFor(c.given, options), c.expected) << c.given;
    // Nothing here is close to "Zz", and nine choices are too many to list, though the three above
    // were.
    std::vector<std::string> many(9, "Something");
    EXPECT_EQ(suggestionFor("Zz", many), "");
}

TEST(BuilderSuggestions, ProjectErrorsSuggestKeysOptionsAndLanguages) {
    const std::pair<const char*, const char*> cases[] = {
        {"[product]\nname = \"A\"\npublsher = \"B\"\n",
         "dir/hello.toml:3: product.publsher: unknown key (did you mean `publisher`?)"},
        {"options = [\"AskStartMenuFoldr\"]\n[product]\nname = \"A\"\n",
         "unknown option \"AskStartMenuFoldr\" (did you mean `AskStartMenuFolder`?)"},
        {"[product]\nname = \"A\"\n[[languages]]\nname = \"Englsh\"\n",
         "no built-in language table named \"Englsh\" (did you mean `English`?)"},
        {"[product]\nname = \"A\"\ninstall_dir = \"C:\\Program Files\\A\"\n", "dir/hello.toml:3: "},
        {"[product]\nname = \"A\"\ninstall_dir = \"C:\\Program Files\\A\"\n",
         "write \\\\ for each backslash of a Windows path, or put the path in single quotes"},
    };
    for (const auto& [toml, expected] : cases) {
        const std::string message = projectTextError(toml);
        EXPECT_NE(message.find(expected), std::string::npos) << "for:\n" << toml << "\ngot: " << message;
    }
}

class BuilderWarnings : public InstallerProjectTest {};

TEST_F(BuilderWarnings, FinishActionsThatNameNothingInstalledWarnAndWerrorFails) {
    // This is the only installed file. run_program names it and must stay without a warning, which
    // is why exactly two are expected below.
    write("files/app.exe", "MZ");
    const Project p = project(R"([product]
name = "A"
[finish]
run_program = '%InstallDir%\app.exe'
open_file = '%InstallDir%\docs\readme.txt'
open_item = 'docs\index.html'
[[files]]
source = "files/app.exe"
)");
    // An assertion that stops the test is needed, because the next checks index into the list.
    ASSERT_EQ(p.warnings.size(), 2u);
    EXPECT_NE(p.warnings[0].find(
                  "project.toml:5: finish.open_file: \"%InstallDir%\\docs\\readme.txt\" names no file"),
              std::string::npos)
        << p.warnings[0];
    EXPECT_NE(p.warnings[1].find("project.toml:6: finish.open_item: \"docs\\index.html\" is a relative path"),
              std::string::npos)
        << p.warnings[1];

    const std::vector<uint8_t> stub = makeStub();
    // The stream is a temporary, closed at the end of the statement, so the whole stub is on disk
    // before the command reads it.
    std::ofstream(dir_ / "stub.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
    const std::string setup = (dir_ / "setup.exe").string();
    const std::vector<std::string> args = {"build",  (dir_ / "project.toml").string(), "-o",     setup,
                                           "--stub", (dir_ / "stub.exe").string(),     "--quiet"};
    CommandRun r = run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("halvorn: warning: "), std::string::npos) << "warnings show even with --quiet";
    // Without this removal the setup file of the first run would still be there, and the last
    // check could not show that the strict run wrote nothing.
    fs::remove(setup);
    std::vector<std::string> strict = args;
    strict.push_back("--werror");
    r = run(strict);
    // A build that fails returns 1, unlike the 2 of a wrong command line.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--werror"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(setup));
}

}  // namespace
}  // namespace halvorn::builder
