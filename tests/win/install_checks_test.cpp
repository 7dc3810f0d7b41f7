// The checks of an installation run in process with a session made here, under automation: the
// directory page's refusals, the earlier installation in the system's list, and the language.
#include "install/install_checks.h"

#include <gtest/gtest.h>
#include <process.h>

#include "core/path.h"
#include "format/registration.h"
#include "system/registry.h"
#include "system/system_folders.h"
#include "ui/automation.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::readWholeFile;
using test::ScratchFolder;

// A session whose language table holds the texts the checks show (each text is its id, so a
// record shows which message came), recorded under automation with the given answers.
class InstallChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageTable& table = session_.records().languages;
        table.names = {"English"};
        table.strings.assign(90, std::vector<String>{""});
        for (int id : {11, 14, 16, 17, 18, 19, 20, 22, 23, 24, 25, 73})
            table.strings[static_cast<size_t>(id)] = {String::formatted("text %d %%s", id)};
        session_.settings().productName = "Checked";
        answer("");
    }
    void TearDown() override { ui::Automation::instance().configure(String(), String()); }

    void answer(const char* answers) { ui::Automation::instance().configure(records_, answers); }
    std::string boxes() const { return test::exists(records_) ? readWholeFile(records_) : std::string(); }

    ScratchFolder scratch_{"checks"};
    String records_ = scratch_ / "ui.txt";
    Session session_;
    InstallRun run_{session_};
};

TEST_F(InstallChecksTest, DirectoryPageRefusesWithItsMessageAndAcceptsAWritableFolder) {
    const String programFiles = specialFolder(SpecialFolder::ProgramFiles);
    struct Case {
        String dir;
        const char* message;  // the start of the error box's text
    } cases[] = {
        {"relative\\folder", "text=text 14"},
        {"C:\\", "text=text 17"},
        {programFiles, "text=text 18"},
        {"Q:\\Nowhere", "text=text 16"},
    };
    // Errors are shown in automatic mode only with option bit 35.
    session_.settings().productFlags = flagBit(ProductFlag::ShowErrorsWhenAutomatic);
    for (const Case& c : cases) {
        std::remove(records_.c_str());
        session_.installDir() = c.dir;
        EXPECT_FALSE(acceptDirectory(run_)) << c.dir.c_str();
        EXPECT_NE(boxes().find(c.message), std::string::npos) << c.dir.c_str() << "\n" << boxes();
    }

    // A new folder with the confirmation of option bit 31: No keeps it unmade, Yes makes it.
    session_.settings().productFlags |= flagBit(ProductFlag::ConfirmInstallDir);
    session_.installDir() = scratch_ / "New Folder  ";
    answer("no;yes");
    EXPECT_FALSE(acceptDirectory(run_));
    EXPECT_FALSE(test::exists(scratch_ / "New Folder"));
    EXPECT_TRUE(acceptDirectory(run_));
    EXPECT_EQ(session_.installDir(), scratch_ / "New Folder") << "trimmed";
    EXPECT_TRUE(test::exists(scratch_ / "New Folder"));
    EXPECT_TRUE(run_.requiredSpaceKnown);
    EXPECT_NE(boxes().find("text=text 23 " + ui::Automation::escape(scratch_ / "New Folder").std()),
              std::string::npos)
        << boxes();
}

TEST_F(InstallChecksTest, EarlierInstallationIsFoundByItsUninstallCommand) {
    const String product = String::formatted("HalvornChecks-%d", _getpid());
    session_.settings().productFlags = flagBit(ProductFlag::UninstallSupport);
    session_.settings().uninstallName = product;
    String location = "unchanged";
    EXPECT_FALSE(findPreviousInstall(product, location));
    {
        RegistryKey key(Access::Write);
        ASSERT_NE(key.open(LocalMachine, join(String(kUninstallKeyPath), product).c_str()), 0);
        key.writeText("DisplayName", "Test product");
        key.writeText("InstallLocation", scratch_.path());
        key.writeText("DisplayVersion", "1.2");
    }
    EXPECT_FALSE(findPreviousInstall(product, location)) << "no uninstall command: not installed";
    {
        RegistryKey key(Access::Write);
        ASSERT_NE(key.open(LocalMachine, join(String(kUninstallKeyPath), product).c_str()), 0);
        key.writeText("QuietUninstallString", "uninstall.exe /u:x");
    }
    EXPECT_TRUE(findPreviousInstall(product, location));
    EXPECT_EQ(location, scratch_.path());

    findPreviousInstallation(run_);
    EXPECT_EQ(run_.previousLocation, scratch_.path());
    EXPECT_EQ(run_.previousVersion, "1.2");
    EXPECT_TRUE(run_.previousInstallExists);
    EXPECT_EQ(RegistryKey::deleteKey(LocalMachine, kUninstallKeyPath, product.c_str()), 1);
}

TEST_F(InstallChecksTest, LanguagePageChoosesByNameAndAutomaticModeKeepsTheDefault) {
    LanguageTable& table = session_.records().languages;
    table.names = {"English", "Deutsch"};
    for (std::vector<String>& perLanguage : table.strings) perLanguage.resize(2);
    answer("Deutsch");
    chooseLanguage(run_);
    EXPECT_EQ(table.current, 1);
    EXPECT_NE(boxes().find("[dialog]\r\nname=language\r\n"), std::string::npos) << boxes();

    table.current = 0;
    session_.options.automaticMode = true;
    answer("Deutsch");
    chooseLanguage(run_);
    EXPECT_EQ(table.current, 0);
}

}  // namespace
}  // namespace halvorn
