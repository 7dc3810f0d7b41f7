// Phase 22 on the real registry: the product's keys below both roots, and associations that create
// a type, take an extension over from another type, extend an existing type or are refused, each
// replaced default kept under the product's backup value; then the uninstaller's restoration from
// the text the phase left for Uninstall.DAT puts every earlier value back exactly.
#include "install/product_registry.h"

#include <gtest/gtest.h>
#include <process.h>

#include "format/uninstall_data.h"
#include "startup/session.h"
#include "system/registry.h"
#include "uninstall/removal_phases.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::ScratchFolder;

String unique(const char* tag) {
    return String::formatted("Hv%s%d", tag, _getpid());
}

String classesText(const String& key, const char* value = "") {
    RegistryKey k;
    if (k.open(ClassesRoot, key.c_str(), RegistryKey::ExistingOnly, RegistryKey::AccessRead) ==
        RegistryKey::OpenFailed)
        return "<missing>";
    return k.readText(value, "<none>");
}

void setClassesValue(const String& key, const char* name, const String& text) {
    RegistryKey k(Access::Write);
    ASSERT_NE(k.open(ClassesRoot, key.c_str()), RegistryKey::OpenFailed) << key.c_str();
    ASSERT_TRUE(k.writeText(name, text));
}

class ProductRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_.options.automaticMode = true;
        LanguageTable& table = session_.script.records.languages;
        table.names = {"English"};
        table.current = 0;
        session_.script.settings.productName = "Halvorn Assoc Test";
        session_.options.installDir = scratch_.path();
    }
    void TearDown() override {
        for (const String& key : classKeys_) RegistryKey::deleteKey(ClassesRoot, "", key.c_str());
    }
    // A key below HKEY_CLASSES_ROOT that the test makes or expects; deleted at the end.
    String classKey(const char* tag, const char* prefix = "") {
        classKeys_.push_back(String(prefix) + unique(tag));
        return classKeys_.back();
    }
    FileAssociation association(const String& extension, const String& type, const char* verb) {
        FileAssociation a;
        a.extension = extension;
        a.fileType = type;
        a.typeDescription = "Halvorn document";
        a.verb = verb;
        a.verbLabel = "&View with Halvorn";
        a.command = "\"%InstallDir%\\viewer.exe\" \"%1\"";
        return a;
    }

    ScratchFolder scratch_{"registry"};
    Session session_;
    InstallRun run_{session_};
    std::vector<String> classKeys_;
};

TEST_F(ProductRegistryTest, AssociationsAreMadeWithBackupsAndTakenBackExactly) {
    const String backup = "Halvorn Assoc Test Backup";
    // Another program's type behind two extensions: one the product takes over, one it extends.
    const String taken = classKey("taken", ".");
    const String extended = classKey("extended", ".");
    const String oldType = classKey("OldType");
    setClassesValue(taken, "", oldType);
    setClassesValue(extended, "", oldType);
    setClassesValue(oldType, "", "Old document");
    setClassesValue(oldType + "\\shell", "", "open");
    setClassesValue(oldType + "\\shell\\open\\command", "", "old.exe \"%1\"");

    const String fresh = classKey("fresh", ".");
    const String bang = classKey("bang", ".");
    const String missing = classKey("missing", ".");
    const String ownType = classKey("Doc");
    const String bangType = classKey("Bang");
    std::vector<FileAssociation>& records = session_.script.records.associations;
    FileAssociation created = association(fresh.substr(1), ownType, "open");  // the dot is added
    created.icon = "%InstallDir%\\viewer.exe,0";
    created.flags = static_cast<int32_t>(AssociationFlag::DefaultVerb);
    records.push_back(created);
    records.push_back(association(taken, ownType, "open"));
    FileAssociation extending = association(extended, "", "halvornview");
    extending.flags = static_cast<int32_t>(AssociationFlag::DefaultVerb);
    records.push_back(extending);
    records.push_back(association(bang, String("!") + bangType, "open"));
    records.push_back(association(missing, "", "open"));
    FileAssociation otherLanguage = association(classKey("german", "."), classKey("German"), "open");
    otherLanguage.language = "Deutsch";
    records.push_back(otherLanguage);

    associateFileTypes(run_);

    const String command = String("\"") + scratch_.path() + "\\viewer.exe\" \"%1\"";
    // A type of the product's own, with its icon, default verb and command.
    EXPECT_EQ(classesText(fresh), ownType);
    EXPECT_EQ(classesText(ownType), "Halvorn document");
    EXPECT_EQ(classesText(ownType + "\\DefaultIcon"), scratch_.path() + "\\viewer.exe,0");
    EXPECT_EQ(classesText(ownType + "\\shell"), "open");
    EXPECT_EQ(classesText(ownType + "\\shell\\open"), "&View with Halvorn");
    EXPECT_EQ(classesText(ownType + "\\shell\\open\\command"), command);
    EXPECT_EQ(classesText(ownType, backup.c_str()), "<none>");  // the product's own values: no backup
    // Taken over: the earlier type waits in the backup value.
    EXPECT_EQ(classesText(taken), ownType);
    EXPECT_EQ(classesText(taken, backup.c_str()), oldType);
    // Extended: the extension stays, the type gets the verb, and the default verb is backed up.
    EXPECT_EQ(classesText(extended), oldType);
    EXPECT_EQ(classesText(extended, backup.c_str()), "<none>");
    EXPECT_EQ(classesText(oldType), "Old document");
    EXPECT_EQ(classesText(oldType + "\\shell"), "halvornview");
    EXPECT_EQ(classesText(oldType + "\\shell", backup.c_str()), "open");
    EXPECT_EQ(classesText(oldType + "\\shell\\halvornview\\command"), command);
    EXPECT_EQ(classesText(oldType + "\\shell\\open\\command"), "old.exe \"%1\"");
    // "!" made the type under its name without the "!".
    EXPECT_EQ(classesText(bang), bangType);
    EXPECT_EQ(classesText(bangType + "\\shell\\open\\command"), command);
    // An empty type for an extension without a key, and another language's record: nothing.
    EXPECT_EQ(classesText(missing), "<missing>");
    EXPECT_EQ(classesText(otherLanguage.fileType), "<missing>");
    EXPECT_EQ(run_.errorLog, String("Association failed/key inaccessible:  \"") + missing + "\".\r\n\r\n");
    EXPECT_EQ(run_.associationText, associationLine(fresh, ownType, "open") +
                                        associationLine(taken, ownType, "open") +
                                        associationLine(extended, oldType, "halvornview") +
                                        associationLine(bang, bangType, "open"));

    // A second run changes nothing: equal defaults are not backed up again.
    run_.associationText.clear();
    run_.errorLog.clear();
    associateFileTypes(run_);
    EXPECT_EQ(classesText(taken, backup.c_str()), oldType);
    EXPECT_EQ(classesText(oldType + "\\shell", backup.c_str()), "open");

    // The uninstaller reads the text back from Uninstall.DAT and restores.
    const UninstallDataContents data = parseUninstallData(buildUninstallDataText(
        "", [](int) { return String(); }, {}, run_.associationText, String()));
    restoreAssociations(data.associations, "Halvorn Assoc Test");
    for (const String& gone : {bang, bangType}) EXPECT_EQ(classesText(gone), "<missing>") << gone.c_str();
    // A type with an icon keeps its key (DefaultIcon is a subkey the uninstaller does not take), and
    // so its extension; the verb and "shell" go.
    EXPECT_EQ(classesText(fresh), ownType);
    EXPECT_EQ(classesText(ownType + "\\DefaultIcon"), scratch_.path() + "\\viewer.exe,0");
    EXPECT_EQ(classesText(ownType + "\\shell"), "<missing>");
    EXPECT_EQ(classesText(taken), oldType);
    EXPECT_EQ(classesText(taken, backup.c_str()), "<none>");
    EXPECT_EQ(classesText(extended), oldType);
    EXPECT_EQ(classesText(oldType), "Old document");
    EXPECT_EQ(classesText(oldType + "\\shell"), "open");
    EXPECT_EQ(classesText(oldType + "\\shell", backup.c_str()), "<none>");
    EXPECT_EQ(classesText(oldType + "\\shell\\halvornview"), "<missing>");
    EXPECT_EQ(classesText(oldType + "\\shell\\open\\command"), "old.exe \"%1\"");
}

TEST_F(ProductRegistryTest, ProductKeysAreMadeBelowBothRoots) {
    const String vendor = unique("Vendor");
    session_.script.settings.productRegistry = vendor + "\\Product\\Settings";
    createProductKeys(run_);
    EXPECT_TRUE(run_.errorLog.empty()) << run_.errorLog.c_str();
    for (uint32_t root : {CurrentUser, LocalMachine}) {
        EXPECT_TRUE(
            RegistryKey::exists(root, (String("Software\\") + vendor + "\\Product\\Settings").c_str()));
        RegistryKey::deleteKey(root, "Software", vendor.c_str());
    }
}

}  // namespace
}  // namespace halvorn
