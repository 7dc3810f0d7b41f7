// Install.LOG sections: the header lines and when each is written, the blank operation log, and
// how a run without errors tells the user it has finished.
#include "install/install_log_rules.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// Fills the fields that the shortest header prints. The others keep their defaults, so a test sets
// only the conditions it is about.
InstallLogFacts facts() {
    InstallLogFacts f;
    f.productName = "Demo";
    f.installDate = "5-Mar-2026 2:07:09p";
    f.installDir = "C:\\Program Files\\Demo";
    f.osName = "Windows 10 Pro x64";
    return f;
}

TEST(InstallLogRules, HeaderLinesAndTheirConditions) {
    InstallLogFacts f = facts();
    // With uninstallSupport, reinstall and both versions at their defaults, the type line and the
    // two version lines are absent. The header itself opens with a line break.
    EXPECT_EQ(installLogHeader(f),
              "\r\nInstallation log for: Demo\r\n"
              "Install date: 5-Mar-2026 2:07:09p\r\n"
              "Install location: C:\\Program Files\\Demo\r\n"
              "Installer version: 22.0\r\n"
              "Operating system: Windows 10 Pro x64\r\n");

    // uninstallSupport brings in the "Install type" line and reinstall picks its wording. The two
    // version lines stand between the installer version and the operating system, an order that
    // the comparison of the whole text fixes.
    f.uninstallSupport = true;
    f.reinstall = true;
    f.displayVersion = "2.0";
    f.previousVersion = "1.5";
    EXPECT_EQ(installLogHeader(f),
              "\r\nInstallation log for: Demo\r\n"
              "Install date: 5-Mar-2026 2:07:09p\r\n"
              "Install type: Reinstall\r\n"
              "Install location: C:\\Program Files\\Demo\r\n"
              "Installer version: 22.0\r\n"
              "Product version: 2.0\r\n"
              "Overwriting version: 1.5\r\n"
              "Operating system: Windows 10 Pro x64\r\n");

    // uninstallSupport is still set from above, so the type line stays and changes from Reinstall
    // to New.
    f.reinstall = false;
    f.displayVersion = " \t";  // blank versions are left out
    f.previousVersion = "\r\n";
    const String h = installLogHeader(f);
    EXPECT_TRUE(h.contains("Install type: New\r\n"));
    EXPECT_FALSE(h.contains("version: \t"));
    EXPECT_FALSE(h.contains("Overwriting"));
}

TEST(InstallLogRules, SectionJoinsHeaderOperationsAndErrors) {
    const String header = installLogHeader(facts());
    // The section puts a line break of its own after the header and another after the operations.
    // Both texts already end their last line, so each break shows as an empty line.
    EXPECT_EQ(installLogSection(facts(), "Deleted file: C:\\x\r\n", "Done.\r\n\r\n"),
              header + "\r\nDeleted file: C:\\x\r\n\r\nDone.\r\n\r\n");
    // A blank operation log leaves no second empty line.
    EXPECT_EQ(installLogSection(facts(), " \r\n", "Failed\r\n\r\n"), header + "\r\nFailed\r\n\r\n");
    // The break after the header is written even when both texts are empty, so the section still
    // ends with an empty line.
    EXPECT_EQ(installLogSection(facts(), "", ""), header + "\r\n");
}

TEST(InstallLogRules, FailureReportEndsWithAnEmptyLineAlsoWithoutSystemText) {
    EXPECT_EQ(failureReport("Could not write", "C:\\App\\a.dll", "Access is denied."),
              "Could not write C:\\App\\a.dll\r\nAccess is denied.\r\n\r\n");
    // An empty system text still takes up its line: one break ends the line with the path, one
    // ends the empty text, and one makes the closing empty line.
    EXPECT_EQ(failureReport("Could not write", "C:\\x", ""), "Could not write C:\\x\r\n\r\n\r\n");
    EXPECT_EQ(failureReport("100%s", "%d", "%n"), "100%s %d\r\n%n\r\n\r\n");  // texts are not formats
}

TEST(InstallLogRules, CompletionNotice) {
    using N = CompletionNotice;
    const uint64_t log = flagBit(ProductFlag::AlwaysWriteLog);
    const uint64_t offer = flagBit(ProductFlag::OfferViewLog);
    const uint64_t restart = flagBit(ProductFlag::RestartNeeded);
    const uint64_t quiet = flagBit(ProductFlag::NoCompletionMessage);
    struct Case {
        uint64_t flags;
        const char* finishProgram;
        bool automatic;
        N notice;
        // completionNotice can clear OfferViewLog in the settings it is given; this is the state
        // expected after the call.
        bool offerAfter;
    };
    const Case cases[] = {
        {0, "", false, N::Message, false},
        {0, "", true, N::None, false},
        {quiet | offer, "", false, N::None, true},  // nothing decided, the offer stays as it was
        {offer, "", false, N::Message, false},      // no log will be written: nothing to view
        {log | offer, "", false, N::Summary, true},
        {log, "app.exe", false, N::Summary, false},
        {log | offer | restart, "app.exe", false, N::Message, true},
    };
    for (const Case& c : cases) {
        // The settings are built anew for each case because the call can change their flags, and
        // an offer cleared by one row must not reach the next.
        ScriptSettings s;
        s.productFlags = c.flags;
        s.finishRunProgram = c.finishProgram;
        EXPECT_EQ(completionNotice(s, c.automatic), c.notice) << c.flags << " " << c.finishProgram;
        EXPECT_EQ(s.has(ProductFlag::OfferViewLog), c.offerAfter) << c.flags;
    }
}

TEST(InstallLogRules, RestartDecision) {
    using D = RestartDecision;
    struct Case {
        bool needed, automatic, askWhenAutomatic, errors;
        D decision;
    };
    // The last three rows change one field at a time: an unattended run restarts at once, an error
    // turns that into None, and askWhenAutomatic turns it into Ask in spite of the error.
    const Case cases[] = {
        {false, true, false, false, D::None},
        {true, false, false, false, D::Ask},
        {true, false, false, true, D::Ask},  // the user decides
        {true, true, false, false, D::Now},
        {true, true, false, true, D::None},  // a failed unattended run never restarts the machine
        {true, true, true, true, D::Ask},
    };
    for (const Case& c : cases)
        EXPECT_EQ(restartDecision(c.needed, c.automatic, c.askWhenAutomatic, c.errors), c.decision)
            << c.needed << c.automatic << c.askWhenAutomatic << c.errors;
}

}  // namespace
}  // namespace halvorn
