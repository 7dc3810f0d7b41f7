// The uninstall registration in the real registry: the uninstaller file, all values of the
// product's Uninstall key with their types, a reinstall that drops and deletes values, extra
// values in other keys, InstallDirValue, the failure reports; Uninstall.DAT's report; and the
// shared-file counts in the SharedDLLs key kept in step with the SharedFiles text. Every key the
// tests make is deleted again.
#include "install/uninstall_registration.h"

#include <gtest/gtest.h>
#include <process.h>

#include "core/date_time.h"
#include "install/registration_rules.h"
#include "install/shared_counts.h"
#include "platform/registry.h"
#include "startup/payload.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "system/file.h"
#include "system/registry.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::exists;
using test::readWholeFile;
using test::ScratchFolder;

// The numbers are the system's own registry type codes (REG_SZ, REG_EXPAND_SZ, REG_DWORD), since
// valueType returns what the registry reports. kMissing shares its 0 with REG_NONE, so a value
// stored without a type would read as missing.
constexpr uint32_t kTypeText = 1;
constexpr uint32_t kTypeExpandable = 2;
constexpr uint32_t kTypeNumber = 4;
constexpr uint32_t kMissing = 0;
const char kTypeLibraryName[] = {kTypeLibraryMark, 0};

// The process id keeps two test runs on one machine apart. TearDown skips the first nine
// characters, "Software\", to get the bare key name, so the prefix and that offset must change
// together.
const String kTestKey = String("Software\\HalvornRegistrationTest-") + String::fromInt(_getpid());

// The type of a value as the system stores it; kMissing when it is not there.
uint32_t valueType(uint32_t root, const String& keyPath, const char* name) {
    platform::UniqueRegistryKey key;
    if (platform::openRegistryKey(platform::registryRoot(root), keyPath.c_str(), RegistryKey::AccessRead,
                                  key) != 0)
        return kMissing;
    uint32_t type = 0;
    char buffer[1024];
    uint32_t size = sizeof buffer;
    const uint32_t rc = platform::queryRegistryValue(key.get(), name, type, buffer, size);
    return rc == 0 ? type : kMissing;
}

// Runs the real registration against a product key of its own under the machine's Uninstall key,
// which needs the right to write to LocalMachine. SetUp fills in by hand the settings, language
// texts, paths and uninstaller bytes a registration works from. Tests change that state, call the
// function under test, then read the registry and errorLog back.
class UninstallRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageTable& table = session_.script.records.languages;
        table.names = {"English"};
        // Texts 0 to 43 exist, with one entry for the one language. Two have words the tests look
        // for: 0 becomes DisplayTitle when the script sets none, and 31 opens the report about an
        // uninstaller that could not be written.
        table.strings.assign(44, std::vector<String>{""});
        table.strings[0] = {"Fallback Title"};
        table.strings[31] = {"Could not write"};
        table.current = 0;

        ScriptSettings& s = session_.script.settings;
        s = ScriptSettings();
        // Without this flag both registerUninstall and saveUninstallData do nothing;
        // UninstallDataFileAndItsReport checks that.
        s.productFlags = flagBit(ProductFlag::UninstallSupport);
        s.productName = "Halvorn Registration Test";
        s.uninstallName = String("HalvornRegistrationTest-") + String::fromInt(_getpid());
        s.uninstallSubdir = "uninst";
        s.uninstallerName = "Uninstall.exe";
        s.uninstallerStamp = FileStamp{2024, 2, 29, 10, 20, 30};
        session_.options.installDir = scratch_.path();
        run_.dataFolder = scratch_ / "uninst";
        run_.uninstallerPath = run_.dataFolder + "\\Uninstall.exe";
        run_.uninstallArgs = String("/u:\"") + s.uninstallName + "\"";
        run_.uninstallerImage = {'M', 'Z', 0, 1, 2, 3};
        std::filesystem::create_directories(run_.dataFolder.c_str());  // as the folder phase leaves it
        productKey_ = String(kUninstallKeyPath) + "\\" + s.uninstallName;
        String self;
        ASSERT_TRUE(platform::programPath(self));
        ASSERT_EQ(session_.ownFile.open(self, File::OpenExisting | File::NoWrite | File::ShareRead),
                  FileErrorCode::Success);
        selfPath_ = self;
    }
    void TearDown() override {
        RegistryKey::deleteKey(LocalMachine, kUninstallKeyPath,
                               session_.script.settings.uninstallName.c_str());
        RegistryKey::deleteKey(CurrentUser, "Software", kTestKey.c_str() + 9);
    }

    ScriptSettings& settings() { return session_.script.settings; }
    String text(const char* name) {
        RegistryKey key;
        if (key.open(LocalMachine, productKey_.c_str(), RegistryKey::ExistingOnly, RegistryKey::AccessRead) ==
            RegistryKey::OpenFailed)
            return "<no key>";
        return key.readText(name, "<missing>");
    }
    int32_t number(const char* name) {
        RegistryKey key;
        key.open(LocalMachine, productKey_.c_str(), RegistryKey::ExistingOnly, RegistryKey::AccessRead);
        return key.readInt(name, -12345);
    }
    uint32_t type(const char* name) { return valueType(LocalMachine, productKey_, name); }
    // Queues an extra value as the script would carry it: the type is a registry type code and the
    // value is text even for a number. A name starting with a backslash is a full path, root key
    // first and value name last.
    void addExtra(const char* name, uint8_t valueType, const char* value) {
        UninstallData d;
        d.valueName = name;
        d.valueType = valueType;
        d.value = value;
        session_.script.records.uninstallValues.push_back(d);
    }

    ScratchFolder scratch_{"registration"};
    Session session_;
    // Built from session_, so it must stay declared after it: members are constructed in this
    // order and destroyed in reverse.
    InstallRun run_{session_};
    String productKey_;
    String selfPath_;
};

TEST_F(UninstallRegistrationTest, WritesUninstallerAndEveryValueWithItsType) {
    ScriptSettings& s = settings();
    s.displayVersion = "3.12";
    s.publisher = "Halvorn Tests";
    s.productRegistry = "Halvorn\\Test";
    s.productStartMenu = "Halvorn Test";
    s.sharedPath = "C:\\Common\\Halvorn";
    s.uninstallBatch1 = "echo one";
    s.uninstallBatch2 = "echo two";
    s.shortcutMode = 1;
    s.notifyURL = "http://example.invalid/bye";
    s.displayTitle = "Own Title";
    s.titleColor = 0x112233;
    s.titleSize = 1.25;
    // Two different colours make MonoColor 0 and keep BottomColor; the reinstall test has the
    // equal case.
    s.topColor = 0x0000FF;
    s.bottomColor = 0x00FF00;
    s.titleShadow = 1;
    s.titlePosition = 2;
    s.titleFont = "Arial Bold";
    s.taskbarText = "Installing";
    // BitmapSize, BitmapTPI and StretchMode are registered while this flag is set; the reinstall
    // test clears it and expects them gone.
    s.productFlags |= flagBit(ProductFlag::KeepBackgroundBitmap);
    s.backgroundBitmap = "BM";
    s.bitmapSize = 50;
    s.bitmapTPI = 96;
    s.stretchMode = 3;
    // Without the leading backslash, as the previous-installation lookup has always read it.
    s.installDirValue = String("HKCU\\") + kTestKey + "\\InstallDir";
    run_.fontText = "\"Demo Font\" \"demo.ttf\" ";
    run_.sharedFilesText = "\"C:\\Common\\a.dll^\"";
    // EstimatedSize counts whole KiB, rounded down: 5,242,885 bytes / 1024 gives 5120, and the 5
    // odd bytes vanish.
    run_.requiredSpace = 5 * 1024 * 1024 + 5;
    addExtra("Comments", 1, "In %InstallDir%");
    addExtra((String("\\HKCU\\") + kTestKey + "\\Sub\\Path").c_str(), 2, "%SystemRoot%\\x");
    addExtra("NoModify", 4, "1");

    registerUninstall(run_);
    EXPECT_TRUE(run_.errorLog.empty()) << run_.errorLog.c_str();
    // The length is spelled out because the bytes contain a zero, at which a plain C string would
    // end after "MZ".
    EXPECT_EQ(readWholeFile(run_.uninstallerPath), std::string("MZ\0\1\2\3", 6));

    struct TextValue {
        const char* name;
        String value;
    };
    const String uninstaller = run_.uninstallerPath;
    const TextValue texts[] = {
        {"UninstallString", String("\"") + uninstaller + "\" /u:\"" + s.uninstallName + "\""},
        {"QuietUninstallString", String("\"") + uninstaller + "\" /a /u:\"" + s.uninstallName + "\""},
        {"DisplayName", "Halvorn Registration Test"},
        {"InstallSource", selfPath_},
        {"DisplayVersion", "3.12"},
        {"Publisher", "Halvorn Tests"},
        {"ProductRegistry", "Halvorn\\Test"},
        {"ProductStartMenu", "Halvorn Test"},
        {"SharedPath", "C:\\Common\\Halvorn"},
        {"ProductFonts", "\"Demo Font\" \"demo.ttf\" "},
        {"ProductFlags", String::fromInt64(static_cast<int64_t>(s.productFlags))},
        {"UninstallBatch1", "echo one"},
        {"UninstallBatch2", "echo two"},
        {"SharedFiles", "\"C:\\Common\\a.dll^\""},
        {"UninstallSubdir", "uninst"},
        {"NotifyURL", "http://example.invalid/bye"},
        {"DisplayTitle", "Own Title"},
        {"TitleSize", "1.25"},
        {"TitleFont", "Arial Bold"},
        {"TaskbarText", "Installing"},
        {"Comments", String("In ") + scratch_.path()},
        {"InstallLocation", scratch_.path()},
        {"InstallDate", Date::today().format()},
    };
    // Type and content are checked apart, because an expandable value reads back expanded and
    // could pass for plain text.
    for (const TextValue& t : texts) {
        EXPECT_EQ(text(t.name), t.value) << t.name;
        EXPECT_EQ(type(t.name), kTypeText) << t.name;
    }
    struct NumberValue {
        const char* name;
        int32_t value;
    };
    // "3.12" splits at the point into 3 and 12, and the extra NoModify, given as the text "1", has
    // to arrive as a number.
    const NumberValue numbers[] = {
        {"VersionMajor", 3},      {"VersionMinor", 12}, {"ShortcutMode", 1},     {"EstimatedSize", 5120},
        {"TitleColor", 0x112233}, {"TopColor", 0xFF},   {"BottomColor", 0xFF00}, {"MonoColor", 0},
        {"TitleShadow", 1},       {"TitlePosition", 2}, {"BitmapSize", 50},      {"BitmapTPI", 96},
        {"StretchMode", 3},       {"NoModify", 1},
    };
    for (const NumberValue& n : numbers) {
        EXPECT_EQ(number(n.name), n.value) << n.name;
        EXPECT_EQ(type(n.name), kTypeNumber) << n.name;
    }
    // The extra value with a key path, and the installation directory, went to their own keys.
    EXPECT_EQ(valueType(CurrentUser, kTestKey + "\\Sub", "Path"), kTypeExpandable);
    // Read back, an expandable value comes expanded.
    const String path = readPathValue((String("\\HKCU\\") + kTestKey + "\\Sub\\Path").c_str());
    EXPECT_LT(path.find('%'), 0) << path.c_str();
    EXPECT_GE(path.findText("windows\\x", 0, String::FindNoCase), 0) << path.c_str();
    EXPECT_EQ(readPathValue((String("\\") + s.installDirValue).c_str()), scratch_.path());
}

// Registers twice into the same key without clearing it, so whatever the second run neither writes
// nor deletes is left from the first. That is how a dropped value can be told from a kept one.
TEST_F(UninstallRegistrationTest, ReinstallDropsDeletesAndKeepsValues) {
    ScriptSettings& s = settings();
    s.displayVersion = "3.12";
    s.publisher = "Halvorn Tests";
    s.topColor = 1;
    s.bottomColor = 2;
    s.productFlags |= flagBit(ProductFlag::KeepBackgroundBitmap);
    s.backgroundBitmap = "BM";
    s.bitmapTPI = 96;
    // 4096 bytes make an EstimatedSize of 4; the 1023 of the second run round down to 0, and a
    // size of 0 is dropped rather than stored.
    run_.requiredSpace = 4096;
    addExtra("NoModify", 4, "1");
    addExtra("Comments", 1, "first");
    registerUninstall(run_);
    ASSERT_TRUE(run_.errorLog.empty()) << run_.errorLog.c_str();
    ASSERT_EQ(number("EstimatedSize"), 4);

    s.displayVersion = "2024";  // no point: the earlier numbers stay
    // Two empty texts with different outcomes: an empty publisher deletes its value, an empty
    // title font is stored as an empty text.
    s.publisher = "";
    s.titleFont = "";
    // Equal to topColor now, so MonoColor becomes 1 and BottomColor goes away.
    s.bottomColor = 1;
    s.productFlags &= ~flagBit(ProductFlag::KeepBackgroundBitmap);
    run_.requiredSpace = 1023;
    // The first run's extras must leave the list, or they would be registered again beside the
    // empty ones. An extra with an empty value asks for the deletion of that value, be it text or
    // number.
    session_.script.records.uninstallValues.clear();
    addExtra("NoModify", 4, "");
    addExtra("Comments", 1, "");
    addExtra("NeverThere", 1, "");  // nothing to drop is no failure
    registerUninstall(run_);
    EXPECT_TRUE(run_.errorLog.empty()) << run_.errorLog.c_str();

    for (const char* gone :
         {"Publisher", "EstimatedSize", "BottomColor", "BitmapSize", "BitmapTPI", "StretchMode", "NoModify",
          "Comments", "ProductFonts", "SharedFiles", "ShortcutMode"})
        EXPECT_EQ(type(gone), kMissing) << gone;
    EXPECT_EQ(text("DisplayVersion"), "2024");
    EXPECT_EQ(number("VersionMajor"), 3);
    EXPECT_EQ(number("VersionMinor"), 12);
    EXPECT_EQ(number("MonoColor"), 1);
    EXPECT_EQ(type("TitleFont"), kTypeText);  // written empty, not dropped
    EXPECT_EQ(text("TitleFont"), "");
    EXPECT_EQ(text("DisplayTitle"), "Fallback Title");
}

TEST_F(UninstallRegistrationTest, FailuresAreReported) {
    // HKXX is no root key, so this value has nowhere to go. It is queued before Fine to show that
    // the one after it is still written.
    addExtra("\\HKXX\\Software\\Nowhere\\Value", 1, "x");
    addExtra("Fine", 1, "y");
    registerUninstall(run_);
    EXPECT_TRUE(run_.errorLog.startsWith(
        "Failed to save data in registry key \"\\HKXX\\Software\\Nowhere\\Value\": "))
        << run_.errorLog.c_str();
    EXPECT_EQ(run_.errorLog.findText("Failed to save"), run_.errorLog.findLastText("Failed to save"));
    EXPECT_FALSE(run_.errorLog.contains("Unable to save"));  // one extra value does not fail the registration
    EXPECT_EQ(text("Fine"), "y");

    // A product key that cannot be made fails the registration with the system's reason.
    run_.errorLog.clear();
    session_.script.records.uninstallValues.clear();
    const String savedName = settings().uninstallName;
    // Registry key names may have 255 characters at most, so 300 make the creation fail. The name
    // is restored right after the call, because TearDown needs it to delete the key the first
    // registration made.
    settings().uninstallName = String(std::string(300, 'x'));
    registerUninstall(run_);
    settings().uninstallName = savedName;
    // The system's own wording varies with its language, so just the fixed start and end are
    // compared.
    EXPECT_TRUE(run_.errorLog.startsWith("System error: ")) << run_.errorLog.c_str();
    EXPECT_TRUE(
        run_.errorLog.endsWith("\r\n\r\nUnable to save the uninstall information to the registry.  Uninstall "
                               "will not work properly.\r\n\r\n"))
        << run_.errorLog.c_str();
}

// A failure to write the uninstaller has to end the registration with the registry untouched:
// neither the product key nor the installation directory's value may appear.
TEST_F(UninstallRegistrationTest, AnUninstallerThatCannotBeWrittenRegistersNothing) {
    // A folder stands where the uninstaller goes: it cannot be written, and nobody holds it.
    std::filesystem::create_directories(run_.uninstallerPath.c_str());
    settings().installDirValue = String("\\HKCU\\") + kTestKey + "\\InstallDir";
    registerUninstall(run_);
    const String report = String("\r\nCould not write ") + run_.uninstallerPath + "\r\n";
    EXPECT_TRUE(run_.errorLog.startsWith(report.c_str())) << run_.errorLog.c_str();
    EXPECT_EQ(text("UninstallString"), "<no key>");
    EXPECT_FALSE(settings().has(ProductFlag::RestartNeeded)) << "no restart for a file nobody holds";
    RegistryKey dirValue;
    // InstallDir would be a value of this key, so a key that does not exist proves that it was not
    // written. ExistingOnly matters: without it the open would create the key.
    EXPECT_EQ(dirValue.open(CurrentUser, (String("Software\\") + (kTestKey.c_str() + 9)).c_str(),
                            RegistryKey::ExistingOnly, RegistryKey::AccessRead),
              RegistryKey::OpenFailed);
}

TEST_F(UninstallRegistrationTest, UninstallDataFileAndItsReport) {
    saveUninstallData(run_);
    EXPECT_TRUE(exists(run_.dataFolder + "\\Uninstall.DAT"));
    EXPECT_TRUE(run_.errorLog.empty()) << run_.errorLog.c_str();

    run_.dataFolder = scratch_ / "no\\such\\folder";
    saveUninstallData(run_);
    const String expected = String("Could not write ") + run_.dataFolder + "\\Uninstall.DAT\r\n";
    EXPECT_TRUE(run_.errorLog.startsWith(expected.c_str())) << run_.errorLog.c_str();
    EXPECT_TRUE(run_.errorLog.endsWith("\r\n\r\n"));

    // Without option bit 2 nothing is written or reported.
    run_.errorLog.clear();
    // dataFolder still names the missing folder and uninstallerPath a writable one, so an attempt
    // at either write would show up in the log or as a file.
    settings().productFlags = 0;
    saveUninstallData(run_);
    registerUninstall(run_);
    EXPECT_TRUE(run_.errorLog.empty());
    EXPECT_FALSE(exists(run_.uninstallerPath));
}

// The counts live in the machine's SharedDLLs key; the values the tests name are removed again.
class SharedCountsTest : public UninstallRegistrationTest {
protected:
    void SetUp() override {
        UninstallRegistrationTest::SetUp();
        RegistryKey key(Access::Write);
        // Opening without ExistingOnly creates a missing key. CreatedNew records that the key is
        // the test's own, and TearDown removes the key in that case alone, since other products
        // may keep counts in it.
        createdKey_ = key.open(LocalMachine, kSharedDllsKeyPath) == RegistryKey::CreatedNew;
        a_ = scratch_ / "a.dll";
        b_ = scratch_ / "b.tlb";
    }
    void TearDown() override {
        RegistryKey key(Access::Write);
        // ExistingOnly keeps the cleanup from making the key again after
        // MissingKeyIsReportedWhenThereIsSomethingToCount has deleted it.
        if (key.open(LocalMachine, kSharedDllsKeyPath, RegistryKey::ExistingOnly) !=
            RegistryKey::OpenFailed) {
            key.deleteValue(a_.c_str());
            key.deleteValue(b_.c_str());
            // Closed before the key itself is deleted: the system keeps a deleted key around until
            // its last handle is closed.
            key.close();
        }
        if (createdKey_) RegistryKey::deleteKeyPath(LocalMachine, kSharedDllsKeyPath);
        UninstallRegistrationTest::TearDown();
    }
    int32_t count(const String& name) {
        RegistryKey key;
        key.open(LocalMachine, kSharedDllsKeyPath, RegistryKey::ExistingOnly, RegistryKey::AccessRead);
        return key.valueExists(name.c_str()) ? key.readInt(name.c_str()) : -1;
    }
    // Plays the counting step of one installation. The text left by the last call becomes the
    // previous text, so successive calls act like successive runs. With reinstalling set,
    // updateSharedCounts first lowers the counts for that text and then raises those of
    // sharedFiles; without it, it just raises them.
    void install(bool reinstalling) {
        run_.previousSharedFiles = run_.sharedFilesText;
        run_.reinstalling = reinstalling;
        run_.sharedFiles = {a_ + " ^", b_ + kTypeLibraryName};
        updateSharedCounts(run_);
    }

    bool createdKey_ = false;
    String a_;
    String b_;
};

TEST_F(SharedCountsTest, ReinstallKeepsCountsOtherRunsRaiseThem) {
    const String listed = String("\"") + a_ + " ^\";\"" + b_ + kTypeLibraryName + "\"";
    install(false);
    EXPECT_EQ(count(a_), 1);  // both markers came off the value name
    EXPECT_EQ(count(b_), 1);
    EXPECT_EQ(run_.sharedFilesText, listed);

    install(true);  // lowered to 0 (deleted) and raised again
    EXPECT_EQ(count(a_), 1);
    EXPECT_EQ(count(b_), 1);
    EXPECT_EQ(run_.sharedFilesText, listed);

    install(false);  // the earlier text stays and the files count twice
    EXPECT_EQ(count(a_), 2);
    EXPECT_EQ(run_.sharedFilesText, listed + ";" + listed);

    // Another product's count survives a reinstall of this one.
    {
        RegistryKey key(Access::Write);
        key.open(LocalMachine, kSharedDllsKeyPath, RegistryKey::ExistingOnly);
        // Both files are listed twice in the text by now, so two of these 5 counts are this
        // product's and 3 belong to others.
        key.writeInt(b_.c_str(), 5);
    }
    // The doubled text is taken back entry by entry: a.dll goes from 2 to 0 and up to 1, b.tlb
    // from 5 to 3 and up to 4. The text shrinks to a single listing.
    install(true);
    EXPECT_EQ(count(a_), 1);
    EXPECT_EQ(count(b_), 4);
    EXPECT_EQ(run_.sharedFilesText, listed);
    EXPECT_TRUE(run_.errorLog.empty()) << run_.errorLog.c_str();

    // The registration stores the text the counts were kept in step with.
    registerUninstall(run_);
    EXPECT_EQ(text("SharedFiles"), listed);
}

TEST_F(SharedCountsTest, MissingKeyIsReportedWhenThereIsSomethingToCount) {
    // Deleting a key this fixture did not create would destroy the counts of installed products.
    if (!createdKey_) GTEST_SKIP() << "this machine has a SharedDLLs key of its own";
    RegistryKey::deleteKeyPath(LocalMachine, kSharedDllsKeyPath);
    createdKey_ = false;
    updateSharedCounts(run_);  // no shared files: the key is not needed
    EXPECT_TRUE(run_.errorLog.empty());

    // install copies this into previousSharedFiles, as if an earlier run had counted the file.
    // Since no count could be lowered, the text must survive unchanged and the new files must not
    // be added to it.
    run_.sharedFilesText = "\"C:\\earlier.dll\"";
    install(true);
    EXPECT_EQ(run_.errorLog, "Registry error: unable to increment shared file reference counts.\r\n\r\n");
    EXPECT_EQ(run_.sharedFilesText, "\"C:\\earlier.dll\"");  // kept for the next run to take back
}

}  // namespace
}  // namespace halvorn
