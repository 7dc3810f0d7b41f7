// RegistryKey on the real registry: the key stack, open results and path prefixes, typed values,
// drop-if-empty, multi-text, tree deletion, whole-path values and previous installations.
#include "system/registry.h"

#include <gtest/gtest.h>
#include <process.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "platform/system_paths.h"
#include "system/error_display.h"

namespace halvorn {
namespace {

// Exercises RegistryKey against the live registry of the current user, plus a read of
// HKEY_LOCAL_MACHINE. The fixture gives each test its own key, named after the test and deleted
// both before and after it, so a create result of 2 proves that nothing was left over. The tests
// compare bare result numbers: opening gives 0 for failure, 1 for an existing key and 2 for a new
// one, while deleting gives 1 for removed, 2 for nothing to delete and 4 for kept. The last test
// needs a separate program, because the call it checks ends the process.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name is unique only within this suite; a test of the same name elsewhere using this
        // parent would share the key.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        base_ = String("Software\\HalvornTests\\") + info->name();
        // Clears what a run that ended before TearDown left behind; otherwise the first open would
        // give 1 instead of 2.
        RegistryKey::deleteKeyPath(CurrentUser, base_.c_str());
    }
    void TearDown() override { RegistryKey::deleteKeyPath(CurrentUser, base_.c_str()); }

    String sub(const char* name) const { return base_ + "\\" + name; }

    String base_;
};

TEST_F(RegistryTest, OpenResultsAndTheKeyStack) {
    RegistryKey key(Access::Write);
    EXPECT_EQ(key.open(CurrentUser, sub("a").c_str(), RegistryKey::ExistingOnly), 0);
    EXPECT_EQ(platform::lastError(), platform::ErrorFileNotFound);
    EXPECT_EQ(key.open(CurrentUser, sub("a").c_str()), 2);
    EXPECT_EQ(key.path(), String("HKEY_CURRENT_USER\\") + sub("a"));
    // One call makes two levels but adds one entry to the stack: depth is then 1, and a single
    // close goes back to "a", not to "a\b".
    EXPECT_EQ(key.openSub("b\\c"), 2);
    EXPECT_EQ(key.path(), String("HKEY_CURRENT_USER\\") + sub("a") + "\\b\\c");
    EXPECT_EQ(key.depth(), 1);
    key.close();
    EXPECT_EQ(key.path(), String("HKEY_CURRENT_USER\\") + sub("a"));
    // Gives 1 because "b" was made on the way to "b\c"; its one subkey, counted next, is "c".
    EXPECT_EQ(key.openSub("b", RegistryKey::ExistingOnly), 1);
    EXPECT_EQ(key.subkeyCount(), 1);
    key.closeAll();
    EXPECT_FALSE(key.isOpen());
    // With the stack empty there is no parent to open below, so the call fails with an invalid
    // parameter rather than a missing key.
    EXPECT_EQ(key.openSub("b"), 0);
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);
    // -1 keeps "no open key" apart from an open key with 0 subkeys.
    EXPECT_EQ(key.subkeyCount(), -1);

    EXPECT_TRUE(RegistryKey::exists(CurrentUser, sub("a\\b\\c").c_str()));
    EXPECT_FALSE(RegistryKey::exists(CurrentUser, sub("zz").c_str()));
    EXPECT_FALSE(RegistryKey::exists(CurrentUser, ""));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);
}

// The library shows nothing itself: a failure with ShowErrors reaches the installed display only.
TEST_F(RegistryTest, FailuresAreShownThroughTheInstalledDisplayOnRequest) {
    // Static because the display below is a lambda without captures, which can reach only static
    // data; cleared since it outlives one run of the test when tests are repeated.
    static std::vector<std::string> shown;
    shown.clear();
    setErrorDisplay(
        [](const char* text, const char* caption) { shown.push_back(std::string(caption) + ": " + text); });
    RegistryKey key;
    EXPECT_EQ(key.open(CurrentUser, sub("missing").c_str(), RegistryKey::ExistingOnly), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(
        key.open(CurrentUser, sub("missing").c_str(), RegistryKey::ExistingOnly | RegistryKey::ShowErrors),
        0);
    EXPECT_EQ(platform::lastError(), platform::ErrorFileNotFound) << "the display keeps the error";
    // Removed before the ASSERT, which would leave the test at once and keep this lambda installed
    // for later tests.
    setErrorDisplay(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the wording after it open.
    EXPECT_EQ(shown[0].rfind("Registry Error: ", 0), 0u) << shown[0];
    EXPECT_EQ(
        key.open(CurrentUser, sub("missing").c_str(), RegistryKey::ExistingOnly | RegistryKey::ShowErrors),
        0);
    EXPECT_EQ(shown.size(), 1u) << "no display, nothing shown";
}

TEST_F(RegistryTest, OpenPathTakesOnlyTheBackslashPrefixes) {
    RegistryKey key;
    // The prefix is accepted in lower case, and the reported path still carries the root's long
    // name.
    EXPECT_EQ(key.openPath((String("\\hkcu\\") + sub("p")).c_str()), 2);
    EXPECT_EQ(key.path(), String("HKEY_CURRENT_USER\\") + sub("p"));
    key.closeAll();
    EXPECT_EQ(key.openPath("\\hklm\\Software", RegistryKey::ExistingOnly, RegistryKey::AccessRead), 1);
    EXPECT_EQ(key.path(), "HKEY_LOCAL_MACHINE\\Software");
    key.closeAll();
    // Without the leading backslash the path is refused as badly formed, even though the key
    // itself exists, as the open above showed.
    EXPECT_EQ(key.openPath("HKLM\\Software", RegistryKey::ExistingOnly), 0);
    EXPECT_EQ(platform::lastError(), platform::ErrorBadPathName);
    EXPECT_EQ(key.openPath("\\HKXX\\Software", RegistryKey::ExistingOnly), 0);
    EXPECT_EQ(platform::lastError(), platform::ErrorBadPathName);
    EXPECT_STREQ(registryRootShortName(Users), "HKU");
    EXPECT_STREQ(registryRootLongName(DynData), "");
}

TEST_F(RegistryTest, TypedValuesDefaultsAndDropIfEmpty) {
    RegistryKey key(Access::Write);
    ASSERT_EQ(key.open(CurrentUser, base_.c_str()), 2);
    EXPECT_TRUE(key.writeText("Text", "hello"));
    EXPECT_EQ(key.readText("Text", "d"), "hello");
    EXPECT_EQ(key.readText("Missing", "d"), "d");
    EXPECT_EQ(key.readInt("Missing", 42), 42);

    // Writing empty text with this flag deletes the value, so the next read falls back to its
    // default.
    EXPECT_TRUE(key.writeText("Text", "", RegistryKey::DropIfEmpty));
    EXPECT_FALSE(key.valueExists("Text"));
    EXPECT_EQ(key.readText("Text", "default"), "default");
    EXPECT_FALSE(key.writeText("Text", "", RegistryKey::DropIfEmpty));  // nothing left to delete

    EXPECT_TRUE(key.writeInt("Zero", 0));
    EXPECT_TRUE(key.valueExists("Zero"));
    // The default 7 differs from the stored 0, so a fallback would be noticed.
    EXPECT_EQ(key.readInt("Zero", 7), 0);
    // For integers, zero counts as empty: the same write that stored 0 above now removes the
    // value.
    EXPECT_TRUE(key.writeInt("Zero", 0, RegistryKey::DropIfEmpty));
    EXPECT_FALSE(key.valueExists("Zero"));
    EXPECT_TRUE(key.writeInt("Negative", -5));
    EXPECT_EQ(key.readInt("Negative"), -5);
    EXPECT_EQ(key.readText("Negative"), "-5");

    EXPECT_TRUE(key.writeDouble("Real", 2.5));
    EXPECT_EQ(key.readText("Real"), "2.5");
    EXPECT_DOUBLE_EQ(key.readDouble("Real"), 2.5);
    EXPECT_TRUE(key.writeDouble("Whole", 3));
    EXPECT_EQ(key.readText("Whole"), "3");
    EXPECT_TRUE(key.writeBool("Flag", true));
    EXPECT_TRUE(key.readBool("Flag"));
    EXPECT_TRUE(key.writeText("No", "no"));
    // The default is true, so false can come only from the stored "no".
    EXPECT_FALSE(key.readBool("No", true));

    // Longer than the first 32-byte query, as expandable text and as binary.
    const String longText = "%SystemRoot%\\a rather long text that does not fit the first buffer";
    // The text is 66 characters, 67 with its closing zero, so it takes more than one 32-byte
    // query; it is read back with %SystemRoot% unexpanded.
    EXPECT_TRUE(key.writeText("Expand", longText, RegistryKey::AsExpandable));
    EXPECT_TRUE(key.writeText("Binary", "ab", RegistryKey::AsBinary));
    RegistryValue value;
    EXPECT_TRUE(key.readValue("Expand", value));
    EXPECT_EQ(value.kind, RegistryValue::Kind::Text);
    EXPECT_EQ(value.text, longText + String("", 0).append("\0", 1));  // all bytes, the zero too
    EXPECT_TRUE(key.readValue("Binary", value));
    // The length is given because a plain literal would stop at the zero; "ab" is stored as binary
    // with its terminator, 3 bytes.
    EXPECT_EQ(value.text, String("ab\0", 3));
    EXPECT_TRUE(key.writeValue("FromValue", RegistryValue::ofInteger(9)));
    EXPECT_EQ(key.readInt("FromValue"), 9);

    // 2 means there was no such value, 1 that it was deleted.
    EXPECT_EQ(key.deleteValue("Never"), 2);
    EXPECT_EQ(key.deleteValue("Negative"), 1);
}

TEST_F(RegistryTest, MultiTextRoundTripWithQuotes) {
    RegistryKey key(Access::Write);
    ASSERT_EQ(key.open(CurrentUser, base_.c_str()), 2);
    const std::vector<String> items = {"first", "with space", "C:\\path\\x"};
    EXPECT_TRUE(key.writeMultiText("Plain", items));
    std::vector<String> read;
    EXPECT_TRUE(key.readMultiText("Plain", read));
    EXPECT_EQ(read, items);

    EXPECT_TRUE(key.writeMultiText("Quoted", items, RegistryKey::QuoteItems));
    read.clear();
    EXPECT_TRUE(key.readMultiText("Quoted", read));
    // Read without the unquote flag, the quotes show up as part of the stored item.
    EXPECT_EQ(read.front(), "\"first\"");
    read.clear();
    EXPECT_TRUE(key.readMultiText("Quoted", read, RegistryKey::UnquoteItems));
    EXPECT_EQ(read, items);
    read.clear();
    EXPECT_FALSE(key.readMultiText("Missing", read));
}

TEST_F(RegistryTest, DeleteSubkeyRemovesTreesAndRespectsOnlyIfEmpty) {
    RegistryKey key(Access::Write);
    ASSERT_EQ(key.open(CurrentUser, base_.c_str()), 2);
    // Four levels but one stack entry, so the single close below returns to the base key, where
    // "tree\sibling" is opened next.
    ASSERT_EQ(key.openSub("tree\\one\\two\\three"), 2);
    key.writeText("Deep", "x");
    key.close();
    ASSERT_EQ(key.openSub("tree\\sibling"), 2);
    key.close();
    ASSERT_EQ(key.openSub("valued"), 2);
    key.writeText("Value", "keep me");
    key.close();
    ASSERT_EQ(key.openSub("empty"), 2);
    key.close();

    // "valued" has no subkeys; its one value is enough to make it count as not empty.
    EXPECT_EQ(key.deleteSubkey("valued", RegistryKey::DeleteOnlyIfEmpty), 4);
    EXPECT_TRUE(RegistryKey::exists(CurrentUser, sub("valued").c_str()));
    EXPECT_EQ(key.deleteSubkey("empty", RegistryKey::DeleteOnlyIfEmpty), 1);
    EXPECT_EQ(key.deleteSubkey("tree"), 1);
    EXPECT_FALSE(RegistryKey::exists(CurrentUser, sub("tree").c_str()));
    EXPECT_EQ(key.deleteSubkey("tree"), 2);
    // An empty name deletes nothing, in particular not the current key, which is still enumerated
    // below.
    EXPECT_EQ(key.deleteSubkey(""), 2);

    std::vector<String> names;
    EXPECT_EQ(key.enumerateSubkeys(names), 1);
    EXPECT_EQ(platform::lastError(), 0u);
    EXPECT_EQ(names.front(), "valued");
    key.closeAll();
    // With no key open there is no parent, so the result is 2 although "valued" exists; the static
    // call after it, given the full path, deletes it.
    EXPECT_EQ(key.deleteSubkey("valued"), 2);
    EXPECT_EQ(RegistryKey::deleteKey(CurrentUser, base_.c_str(), "valued"), 1);
    EXPECT_EQ(RegistryKey::deleteKeyPath(CurrentUser, sub("not\\there").c_str()), 2);
}

TEST_F(RegistryTest, PathValues) {
    const String valuePath = String("\\HKCU\\") + sub("paths\\Setting");
    EXPECT_EQ(readPathValue(valuePath.c_str()), "");
    // SetUp removed the whole branch, so this write also has to create the key that holds the
    // value.
    EXPECT_TRUE(writePathValue(valuePath.c_str(), "C:\\Target"));
    EXPECT_EQ(readPathValue(valuePath.c_str()), "C:\\Target");
    EXPECT_FALSE(writePathValue("HKCU\\Software\\Setting", "x"));
}

TEST_F(RegistryTest, MissingRequiredValueEndsTheProgramWithItsMessage) {
    RegistryKey key(Access::Write);
    // The key is made first, so that only the value is missing when the program looks for it.
    ASSERT_EQ(key.open(CurrentUser, base_.c_str()), 2);
    String self;
    ASSERT_TRUE(platform::programPath(self));
    // The +1 keeps the trailing backslash, so the program's name can be appended directly.
    const String folder = self.substr(0, self.findLast('\\') + 1);
    const String tool = folder + "read_required_value.exe";
    const String errors = platform::tempDirectory() + "\\halvorn-required-value.txt";
    // _spawnl joins its arguments with spaces and adds no quotes, so a temporary folder with a
    // space in its path would otherwise arrive as several arguments.
    const String quotedErrors = String("\"") + errors + "\"";
    const String quotedKey = String("\"") + base_ + "\"";
    const intptr_t code = _spawnl(_P_WAIT, tool.c_str(), tool.c_str(), quotedKey.c_str(), "Version",
                                  quotedErrors.c_str(), nullptr);
    // _spawnl with _P_WAIT gives the program's exit code, and -1 when it can't be started, so a
    // missing tool fails here too.
    EXPECT_EQ(code, 1);
    std::ifstream in(errors.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string expected =
        "The following registry key is required by Halvorn Setup, but is invalid or does "
        "not exist:\n\nHKEY_CURRENT_USER\\" +
        base_.std() + "Version\n\nIf you have tried moving";
    // Only the start of the message is compared, up to "moving". EXPECT lets the test go on after
    // a mismatch, so the file is still deleted.
    EXPECT_NE(text.str().find(expected), std::string::npos) << text.str();
    std::remove(errors.c_str());
}

}  // namespace
}  // namespace halvorn
