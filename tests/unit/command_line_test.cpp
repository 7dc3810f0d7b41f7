// The installer's command-line rules: atoms, switches, quoting and the usage text.
#include <gtest/gtest.h>

#include "startup/command_line.h"

namespace halvorn {
namespace {

// The function returns one atom and cuts it, with the white space around it, off the string it is
// given. White space inside quotes does not end an atom, and text touching a quoted run belongs to
// it, as the x after "hi" shows. The quotes stay in the atom; removing them is left to the switch
// parser.
TEST(NextCommandLineAtom, CutsAtWhiteSpaceAndKeepsQuotedRuns) {
    struct Case {
        const char* line;
        const char* atom;
        const char* rest;
    } cases[] = {
        {"  /a /b", "/a", "/b"},
        {"\t\r\n/a", "/a", ""},
        {"/d:\"C:\\Program Files\\X\" /a", "/d:\"C:\\Program Files\\X\"", "/a"},
        {"\"say \"\"hi\"\"\"x y", "\"say \"hi\"\"x", "y"},  // doubled quotes stand for one
        {"/d:\"open ended", "/d:\"open ended\"", ""},      // the run extends to the end
        {"", "", ""},
    };
    for (const Case& c : cases) {
        String remaining(c.line);
        // This call shortens `remaining`, so the rest can be checked only after it.
        EXPECT_EQ(NextCommandLineAtom(remaining), c.atom) << c.line;
        EXPECT_EQ(remaining, c.rest) << c.line;
    }
}

TEST(ParseCommandLine, Switches) {
    // Covers both switch characters, both letter cases, and values with and without quotes. In /r
    // a backquote stands for a double quote, and in /b1 two tildes stand for a line break, since
    // neither could be typed directly inside a quoted value.
    CommandLineResult r = parseCommandLine(
        "-A /d:\"C:\\My Dir\" /N:Plain /r:\"prog.exe `a b`\" /b1:\"echo 1~~echo 2\" /b3:\"x\" /U:\"Some Product\"");
    ASSERT_TRUE(r.ok) << r.usageMessage.c_str();
    const CommandLineOptions& o = r.options;
    EXPECT_TRUE(o.automaticMode);
    EXPECT_EQ(o.installDir, "C:\\My Dir");
    EXPECT_EQ(o.productName, "Plain");
    EXPECT_EQ(o.launchProgram, "prog.exe \"a b\"");
    EXPECT_EQ(o.batchAdditions[0], "echo 1\r\necho 2");
    // /b1 to /b3 fill slots 0 to 2, and a switch that is not given leaves its slot empty.
    EXPECT_EQ(o.batchAdditions[1], "");
    EXPECT_EQ(o.batchAdditions[2], "x");
    EXPECT_TRUE(o.uninstallMode);
    EXPECT_EQ(o.uninstallName, "Some Product");
    EXPECT_EQ(o.exitCodes, ExitCodes::Classic);
    EXPECT_EQ(parseCommandLine("/a /E").options.exitCodes, ExitCodes::Detailed);
    EXPECT_EQ(parseCommandLine("-e").options.exitCodes, ExitCodes::Detailed);
    // /e takes no further letters, unlike /u, which is also accepted as /uninstall.
    EXPECT_FALSE(parseCommandLine("/ex").ok);
}

TEST(ParseCommandLine, QuotesAreRemovedOnlyInPairsAndLaterSwitchesReplace) {
    // The atom of an unclosed quote gains a closing quote, so a pair is removed after all.
    EXPECT_EQ(parseCommandLine("/d:\"C:\\open").options.installDir, "C:\\open");
    // The quote opens a run that reaches the end of the line, so the atom gains a second one:
    // C:\x"". The value does not begin with a quote, so there is no enclosing pair to remove and
    // both stay.
    EXPECT_EQ(parseCommandLine("/d:C:\\x\"").options.installDir, "C:\\x\"\"");  // quotes only in pairs
    EXPECT_EQ(parseCommandLine("/d:C:\\plain").options.installDir, "C:\\plain");
    EXPECT_EQ(parseCommandLine("/n:first /n:second").options.productName, "second");
    // /u without a colon leaves an earlier name in place.
    CommandLineResult r = parseCommandLine("/u:\"P\" /uninstall");
    EXPECT_TRUE(r.options.uninstallMode);
    EXPECT_EQ(r.options.uninstallName, "P");
    // Without a name the uninstall mode is still set; the empty name is how a caller can tell.
    EXPECT_TRUE(parseCommandLine("/uninstall").options.uninstallName.empty());
    // A lone switch character is ignored.
    EXPECT_TRUE(parseCommandLine("/ - /a").ok);
}

// An atom that does not begin with a switch character is "unexpected"; one that does but fits no
// switch is "illegal". The message quotes the atom as cut, quotes included. /b4 is outside the
// three batches, and /r insists on quotes although /n and /d do without.
TEST(ParseCommandLine, BadAtomsGiveTheUsageMessage) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"setup", "Unexpected command line parameter:\nsetup"},
        {"/a \"quoted arg\"", "Unexpected command line parameter:\n\"quoted arg\""},
        {"/ab", "Illegal command line atom:\n/ab"},
        {"/b4:\"x\"", "Illegal command line atom:\n/b4:\"x\""},
        {"/r:noquote", "Illegal command line atom:\n/r:noquote"},
    };
    for (const Case& c : cases) {
        CommandLineResult r = parseCommandLine(c.line);
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_EQ(r.usageMessage, c.message) << c.line;
    }
}

TEST(ParseCommandLine, OnlyTheFirstNineteenAtomsCount) {
    String line;
    for (int i = 0; i < kMaxCommandLineAtoms; ++i) line.append("/a ");
    // "bogus" comes one past the limit and is ignored, so the line is accepted. The space after
    // each /a keeps it an atom of its own.
    EXPECT_TRUE(parseCommandLine(line + "bogus").ok);
    String eighteen;
    for (int i = 0; i < kMaxCommandLineAtoms - 1; ++i) eighteen.append("/a ");
    // With one switch fewer the same word is the last atom that counts, and it fails the line.
    EXPECT_FALSE(parseCommandLine(eighteen + "bogus").ok);
}

TEST(UsageText, IsExact) {
    // The text stays the program's own: /e is documented in the README, not here.
    EXPECT_EQ(usageText("Product name required", "setup.exe"),
              "Product name required\r\n\r\nUsage:\r\nsetup.exe [/a] [/b1:\"commands\"] [/b2:\"commands\"] "
              "[/b3:\"commands\"] [/d:\"dir\"] [/n:\"name\"] [/u:\"name\"] [/r:\"program\"]\r\n\r\n"
              "/a                  \tAutomatic mode.\r\n/d:\"dir\"        \tOverride installation directory.\r\n"
              "/b1:\"commands\"\tAdd commands to the end of the Pre-Installation Batch.\r\n"
              "/b2:\"commands\"\tAdd commands to the end of the Post-Installation Batch.\r\n"
              "/b3:\"commands\"\tAdd commands to the end of the Installation-Exit Batch.\r\n"
              "/n:\"name\"\tOverride product name.\r\n/u:\"name\"\tUninstall product by name.\r\n"
              "/r:\"program\"\tRun the specified program after a successful installation.");
}

// Detailed codes depend on the outcome alone and are the same for both kinds of run. Classic codes
// depend on the kind, and the outcome matters only for a cancelled uninstallation. Both columns
// are checked for every pair of kind and outcome, so a new outcome needs two new rows.
TEST(ExitCodes, TheProgramsOwnByDefaultTheDeploymentCodesWithE) {
    using O = RunOutcome;
    struct Case {
        RunKind kind;
        O outcome;
        int classic;
        int detailed;
    };
    const Case cases[] = {
        // An installation ends with 1 whatever happened; scripts rely on that.
        {RunKind::Install, O::Succeeded, 1, 0},
        {RunKind::Install, O::RestartNeeded, 1, 3010},
        {RunKind::Install, O::Cancelled, 1, 1602},
        {RunKind::Install, O::Failed, 1, 1603},
        // An uninstallation with 0, also a failed one, except when the user declines.
        {RunKind::Uninstall, O::Succeeded, 0, 0},
        {RunKind::Uninstall, O::RestartNeeded, 0, 3010},
        {RunKind::Uninstall, O::Cancelled, 1, 1602},
        {RunKind::Uninstall, O::Failed, 0, 1603},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exitCodeFor(ExitCodes::Classic, c.kind, c.outcome), c.classic) << outcomeName(c.outcome);
        EXPECT_EQ(exitCodeFor(ExitCodes::Detailed, c.kind, c.outcome), c.detailed) << outcomeName(c.outcome);
    }
    // The fatal path (a bad command line, a damaged installer) ends with 1 also for an uninstaller.
    EXPECT_EQ(fatalExitCode(ExitCodes::Classic), 1);
    // No run kind is passed here, because the command line may fail before the kind is known.
    EXPECT_EQ(fatalExitCode(ExitCodes::Detailed), 1603);
    // The first argument tells of errors, the second of a needed restart.
    EXPECT_EQ(finishedOutcome(false, false), O::Succeeded);
    EXPECT_EQ(finishedOutcome(false, true), O::RestartNeeded);
    EXPECT_EQ(finishedOutcome(true, true), O::Failed);  // errors decide over the restart
    // Leading lines that are empty or hold only blanks are skipped, and the result carries no line
    // break. Text without any other line gives an empty string.
    EXPECT_EQ(firstTextLine("\r\n  \r\nCould not write C:\\a\r\nAccess is denied.\r\n"),
              "Could not write C:\\a");
    EXPECT_EQ(firstTextLine(" \t\r\n"), "");
}

// A quoted path is taken from between its quotes, spaces included; an unquoted one ends at the
// first space. The extension is looked for in the file name only, so the dot in my.dir does not
// keep .EXE from being added. A blank line gives an empty path, not a bare ".EXE".
TEST(OwnFileFromCommandLine, QuotedFirstTokenOrTextBeforeSpaceWithExeAdded) {
    struct Case {
        const char* line;
        const char* path;
    } cases[] = {
        {"\"C:\\Down loads\\setup.exe\" /a", "C:\\Down loads\\setup.exe"},
        {"  C:\\dl\\setup /a", "C:\\dl\\setup.EXE"},
        {"C:\\my.dir\\setup", "C:\\my.dir\\setup.EXE"},
        {"setup.exe", "setup.exe"},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ownFileFromCommandLine(c.line), c.path) << c.line;
}

}  // namespace
}  // namespace halvorn
