// The association phase's decisions (which records apply, which type they extend or create, when a
// default is backed up), the association text for Uninstall.DAT, the script's firewall lines, and
// the forms of InstallDirValue.
#include <gtest/gtest.h>

#include "format/registration.h"
#include "format/uninstall_data.h"
#include "install/association_rules.h"
#include "install/firewall_rules.h"

namespace halvorn {
namespace {

FileAssociation record(const char* extension, const char* fileType, const char* language = "") {
    FileAssociation r;
    r.extension = extension;
    r.fileType = fileType;
    r.verb = "open";
    r.language = language;
    return r;
}

TEST(AssociationRules, RecordsThatApplyAndHowTheyStart) {
    struct Case {
        const char* extension;
        const char* fileType;
        const char* language;
        bool skip;
        const char* startExtension;
        bool keepExisting;
        bool mustExist;
    };
    const Case cases[] = {
        {"", "HvDoc", "", true, "", false, false},                 // no extension
        {"hvd", "HvDoc", "Deutsch", true, "", false, false},       // another language's record
        {"hvd", "HvDoc", "english", true, "", false, false},       // the language name is exact
        {"hvd", "HvDoc", "English", false, ".hvd", false, false},  // the chosen language
        {".hvd", "HvDoc", "", false, ".hvd", false, false},        // the dot is not doubled
        {"txt", "", "", false, ".txt", true, true},                // extends what is there
        {"hvd", "!HvDoc", "", false, ".hvd", true, false},         // extends, or makes HvDoc
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + "|" + c.fileType + "|" + c.language);
        const AssociationStart s = startAssociation(record(c.extension, c.fileType, c.language), "English");
        EXPECT_EQ(s.skip, c.skip);
        if (c.skip) continue;
        EXPECT_EQ(s.extension, c.startExtension);
        EXPECT_EQ(s.keepExisting, c.keepExisting);
        EXPECT_EQ(s.extensionMustExist, c.mustExist);
    }
}

TEST(AssociationRules, TheTypeTheExtensionEndsUpWith) {
    using O = AssociationOutcome;
    struct Case {
        const char* name;
        const char* fileType;
        bool opened;
        const char* existing;  // the extension key's default value
        O outcome;
        const char* finalType;
        bool keepExisting;
        bool setDefault;
    };
    const Case cases[] = {
        {"own type, key opened", "HvDoc", true, "", O::Proceed, "HvDoc", false, true},
        {"own type replaces another", "HvDoc", true, "txtfile", O::Proceed, "HvDoc", false, true},
        // The type of the product's own is still made when the extension key cannot be written.
        {"own type, key inaccessible", "HvDoc", false, "", O::Proceed, "HvDoc", false, false},
        {"empty name extends the existing type", "", true, "txtfile", O::Proceed, "txtfile", true, false},
        {"empty name, no type behind the key", "", true, "", O::NoLabel, "", true, false},
        {"empty name, no key", "", false, "", O::KeyInaccessible, "", true, false},
        {"! extends the existing type", "!HvDoc", true, "txtfile", O::Proceed, "txtfile", true, false},
        {"! makes its type when there is none", "!HvDoc", true, "", O::Proceed, "HvDoc", false, true},
        {"! with an inaccessible key", "!HvDoc", false, "", O::KeyInaccessible, "!HvDoc", true, false},
        // "!" alone names no type: its key would be the classes root itself.
        {"! alone", "!", true, "", O::NoLabel, "!", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssociationStart start = startAssociation(record("hvd", c.fileType), "English");
        const AssociationTarget t = resolveAssociation(start, c.fileType, c.opened, c.existing);
        EXPECT_EQ(t.outcome, c.outcome);
        if (c.outcome != O::Proceed) continue;
        EXPECT_EQ(t.fileType, c.finalType);
        EXPECT_EQ(t.keepExisting, c.keepExisting);
        EXPECT_EQ(t.setExtensionDefault, c.setDefault);
    }
}

TEST(AssociationRules, OnlyADifferentNonBlankDefaultIsBackedUp) {
    EXPECT_TRUE(associationBackupNeeded("txtfile", "HvDoc"));
    EXPECT_FALSE(associationBackupNeeded("HvDoc", "HvDoc"));  // a reinstallation keeps the first backup
    EXPECT_FALSE(associationBackupNeeded("", "HvDoc"));
    EXPECT_FALSE(associationBackupNeeded(" \t\r\n", "HvDoc"));
    EXPECT_TRUE(associationBackupNeeded("hvdoc", "HvDoc"));  // compared exactly
    EXPECT_EQ(associationBackupName("Sample Tool"), "Sample Tool Backup");
}

TEST(AssociationRules, TheAssociationTextReadsBackAsTheUninstallersRecords) {
    String text = associationLine(".hvd", "HvDoc", "open");
    text.append(associationLine(".txt", "txtfile", "Edit with Halvorn"));
    EXPECT_EQ(text, ".hvd~!~HvDoc~!~open\r\n.txt~!~txtfile~!~Edit with Halvorn\r\n");

    const UninstallDataContents read = parseUninstallData(buildUninstallDataText(
        "", [](int) { return String("m"); }, {}, text, String()));
    ASSERT_EQ(read.associations.size(), 2u);
    EXPECT_EQ(read.associations[1].extension, ".txt");
    EXPECT_EQ(read.associations[1].fileType, "txtfile");
    EXPECT_EQ(read.associations[1].verb, "Edit with Halvorn");
}

TEST(FirewallRules, LinesKeepTheirOwnBreaks) {
    EXPECT_EQ(firewallLines("a\r\nb\nc\rd\n\re"), (std::vector<String>{"a\r\n", "b\n", "c\r", "d\n\r", "e"}));
    // A break at the end makes no empty line; an empty line in between is a line.
    EXPECT_EQ(firewallLines("a\r\n\r\nb\r\n"), (std::vector<String>{"a\r\n", "\r\n", "b\r\n"}));
    EXPECT_EQ(firewallLines(""), std::vector<String>{});
}

TEST(FirewallRules, ExceptionsOfTheScript) {
    struct Case {
        const char* line;
        bool valid;
        bool isPort;
        int32_t port;
        bool tcp, udp;
        const char* program;
        bool keep;
    };
    const Case cases[] = {
        {"8080;Web;3;0\r\n", true, true, 8080, true, true, "", false},
        {"8080;Web;3;1\r\n", true, true, 8080, true, true, "", true},
        {"53;DNS;2;", true, true, 53, false, true, "", false},
        {";Nothing;1;0", true, true, 0, true, false, "", false},  // an empty target is port 0
        {"%InstallDir%\\hv.exe;Viewer;0;0\n", true, false, 0, false, false, "%InstallDir%\\hv.exe", false},
        {"80a;Odd;1;0", true, false, 0, false, false, "80a", false},
        {"8080;Web;3", false, false, 0, false, false, "", false},
        {"8080;Web;3;0;extra", false, false, 0, false, false, "", false},
        {"\r\n", false, false, 0, false, false, "", false},  // a blank line holds one field
        {"", false, false, 0, false, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<FirewallException> e = parseFirewallException(c.line);
        ASSERT_EQ(e.has_value(), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(e->isPort, c.isPort);
        EXPECT_EQ(e->port, c.port);
        EXPECT_EQ(e->tcp, c.tcp);
        EXPECT_EQ(e->udp, c.udp);
        EXPECT_EQ(e->program, c.program);
        EXPECT_EQ(e->keep, c.keep);
    }
}

TEST(InstallDirValue, OneFormForReadingAndWriting) {
    struct Case {
        const char* given;
        const char* stored;
    };
    const Case cases[] = {
        {"\\HKLM\\Software\\Pub\\Dir", "\\HKLM\\Software\\Pub\\Dir"},
        {"HKCU\\Software\\Pub\\Dir", "\\HKCU\\Software\\Pub\\Dir"},  // read leniently, so written too
        {"hklm\\Software\\Dir", "\\hklm\\Software\\Dir"},
        {"\\HKLM\\Software\\Pub\\", "\\HKLM\\Software\\Pub\\"},  // the key's default value
        {"\\HKLM\\Dir", ""},                                     // no key below the root
        {"\\HKLM\\\\Dir", ""},
        {"HKEY_LOCAL_MACHINE\\Software\\Dir", ""},  // not a root the path form knows
        {"Software\\Pub\\Dir", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(installDirValuePath(c.given), c.stored) << c.given;
}

}  // namespace
}  // namespace halvorn
