// The setup script's formats: every item and record written and read back, the limits with their
// codes, the optional items, the language table's rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/checksum.h"
#include "format/script_records.h"
#include "format/script_settings.h"

namespace halvorn {
namespace {

using Bytes = std::vector<uint8_t>;

// Fills the settings with values chosen to expose mistakes: distinct texts, numbers at their
// limits and every optional item switched on. The settings tests start from this object and change
// a few fields, so an item added to the format belongs here too, or the round trip would not
// notice its loss.
ScriptSettings fullSettings() {
    ScriptSettings s;
    // Two of these flags control optional items: RequireMasterProduct brings the master product's
    // name into the stream and UninstallSupport the patch offset, length and bytes.
    s.productFlags = flagBit(ProductFlag::UninstallSupport) | flagBit(ProductFlag::RequireMasterProduct) |
                     flagBit(ProductFlag::OpenSharedDirRights) | flagBit(ProductFlag::Install64Bit);
    s.taskbarText = "Taskbar";
    s.displayTitle = "Title";
    s.titleSize = 1.75;
    s.dialogPosition = 4;
    s.minimumStepTime = kMaxStepTime;
    s.shortcutMode = 1;
    s.uninstallerStamp = {2024, 5, 6, 7, 8, 9};
    s.publisher = "Pub";
    s.productName = "Prod";
    s.productDescription = "Desc";
    s.sharedPath = "Shared";
    s.productStartMenu = "Pub\\Prod";
    s.displayVersion = "1.2.3";
    s.defaultInstallDir = "<master>";
    s.productRegistry = "Pub\\Prod";
    // The largest size the reader accepts; 101 is refused with code 39.
    s.bitmapSize = 100;
    s.stretchMode = 3;
    s.licenseTexts.assign(kMaxInfoTexts, String("licence"));
    // The empty text in the middle has to survive as an entry of its own, not end the list or
    // vanish from it.
    s.readmeTexts = {"one", "", "three"};
    s.uninstallSubdir = "uninst";
    s.volumeBaseName = "vol";
    s.uninstallerName = "unins.exe";
    s.uninstallName = "Prod 1";
    s.installDirValue = "HKLM\\Software\\Pub\\Dir";
    s.pictureBorder = 2;
    s.titleColor = 0x123456;
    s.titleShadow = 3;
    s.titlePosition = 2;
    s.titleFont = "Arial";
    s.topColor = 0x0000FF;
    s.bottomColor = 0x00FF00;
    // The explicit length 6 is needed because the data contains a zero byte; built from the bare
    // literal, the string would end after "BM". The icon and patch bytes below are made the same
    // way.
    s.backgroundBitmap = String("BM\0\x01zz", 6);
    s.bitmapTPI = 96;
    s.subtitlePosition = 5;
    s.subtitleColor = 0x222222;
    s.subtitleSize = 0.5;
    s.subtitleText = "Sub";
    s.subtitleFont = "Verdana";
    s.masterProductName = "Master";
    s.desktopFolderName = "Folder";
    s.desktopFolderIcon = String("\0\0\1\0icon", 8);
    s.preInstallBatch = "a\r\nb";
    s.postInstallBatch = "c";
    s.exitBatch = "d";
    s.uninstallBatch1 = "e";
    s.uninstallBatch2 = "f";
    s.upgradeBatch = "g";
    s.reinstallBatch = "h";
    // Each reserved byte gets its own non-zero value, so swapped or dropped bytes are seen.
    for (size_t i = 0; i < s.reserved.size(); ++i) s.reserved[i] = static_cast<uint8_t>(i + 1);
    // Sets the highest and the lowest bit, so a loss at either end of the word shows.
    s.excludedSystems = 0x80000001u;
    s.archiveFromFile = 1;
    s.adminRequirement = 2;
    s.finishOpenFile = "readme.txt";
    s.finishRunProgram = "prog.exe";
    s.finishOpenItem = "http://x";
    s.installNotifyURL = "i";
    s.upgradeNotifyURL = "u";
    s.reinstallNotifyURL = "r";
    s.notifyURL = "n";
    // A negative number checks that the sign survives the trip.
    s.firstVolumeId = -12345;
    s.warnBelowVersion = "1.0";
    s.installPassword = "pw";
    s.minimumUpgradeVersion = "0.9";
    s.firewallRules = "rule";
    s.patchOffset = 77;
    s.patchBytes = String("PA\0TCH", 6);
    return s;
}

// Has at least one record in each list and texts the reader leaves unchanged, so that a plain
// comparison after the round trip is enough.
ScriptRecords fullRecords() {
    ScriptRecords r;
    r.deletions = {{"%InstallDir%\\*.tmp", 2, "2020-01-01", 0x2}, {"~~the end~~", 0, "", 0}};
    r.associations = {
        {1, "txt", "Prod.Text", "Text file", "open", "&Open", "prog.exe \"%1\"", "English", "i.ico"}};
    ShortcutRecord sc{
        "%InstallDir%\\prog.exe", "Prog", "prog.ico", "-x", "%InstallDir%", 1, 1, 0, "Extra", 1, 1};
    r.shortcuts = {sc, sc};
    // Two otherwise equal shortcuts get different names, so that a swap or a record read twice is
    // noticed.
    r.shortcuts[1].name = "Second";
    r.rootShortcutTarget = "root.exe";
    r.rootShortcutName = "Root";
    r.uninstallValues = {{"Sub\\Value", 1, "%Version%"}};
    r.windows = {{"ProdWindow", "Prod", 3}, {"", "Other", 1}};
    r.languages.names = {"Deutsch", "English"};
    // The reader chooses the current language from the names, so this has to be the index of
    // "English" for the round trip to compare equal. The strings below already use CR LF for the
    // same reason: other line breaks would come back changed.
    r.languages.current = 1;
    r.languages.strings = {{"Titel", "Title"}, {"a\r\nb", "c\r\nd"}};
    return r;
}

// Works for settings and records alike, as the writing function is passed in. It expects a writer
// without failure, so tests that feed it bad values on purpose use a ScriptWriter directly
// instead.
template <class T, class Write>
Bytes writeWith(const T& value, Write write) {
    ScriptWriter w;
    write(w, value);
    EXPECT_EQ(w.failure(), 0);
    return w.take();
}

TEST(ScriptFormatTest, SettingsRoundTripWithEveryOptionalItem) {
    const ScriptSettings s = fullSettings();
    const Bytes bytes = writeWith(s, writeSettings);
    ScriptReader r(bytes.data(), bytes.size());
    ScriptSettings back;
    ASSERT_TRUE(readSettings(r, back));
    // Nothing may be left over: the reader has to consume exactly what the writer produced, since
    // in a script the records follow straight after the settings.
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_FALSE(r.truncated());
    EXPECT_EQ(back, s);
}

TEST(ScriptFormatTest, OptionalItemsAreAbsentWhenTheirConditionIsOff) {
    ScriptSettings s = fullSettings();
    // The size with everything present is the baseline. Texts take their length plus a zero byte,
    // so "Master" accounts for 7 bytes, the patch for 14, bitmap bytes and TPI for 10, and the
    // subtitle's colour, size, text and font for 24: 55 bytes less in the shorter stream.
    const size_t full = writeWith(s, writeSettings).size();
    s.productFlags = 0;  // no master name, no patch
    s.backgroundBitmap.clear();
    s.subtitlePosition = 0;
    const Bytes bytes = writeWith(s, writeSettings);
    // Master name, patch offset/length/bytes, bitmap bytes and TPI, subtitle items are gone.
    EXPECT_EQ(full - bytes.size(), 7u + (4 + 4 + 6) + (6 + 4) + (4 + 8 + 4 + 8));
    ScriptReader r(bytes.data(), bytes.size());
    ScriptSettings back;
    ASSERT_TRUE(readSettings(r, back));
    EXPECT_EQ(r.remaining(), 0u);
    // The fields in s still hold 96, "Verdana" and "Master"; as they were not written, the
    // reader's object ends up with these values instead.
    EXPECT_EQ(back.bitmapTPI, -1);
    EXPECT_EQ(back.subtitleFont, "Calibri Bold Italic, Verdana Bold Italic, Arial Bold Italic");
    EXPECT_EQ(back.masterProductName, "");

    // With uninstall support and offset 0 only the offset is there.
    s.productFlags = flagBit(ProductFlag::UninstallSupport);
    s.patchOffset = 0;
    EXPECT_EQ(writeWith(s, writeSettings).size(), bytes.size() + 4);
}

TEST(ScriptFormatTest, SettingsChecksGiveTheirCodes) {
    struct Case {
        const char* what;
        void (*edit)(ScriptSettings&);
        // The failure code expected from the reader; 0 means the value is accepted.
        int code;
    };
    const Case cases[] = {
        {"step time", [](ScriptSettings& s) { s.minimumStepTime = 10000; }, 19},
        {"bitmap size", [](ScriptSettings& s) { s.bitmapSize = 101; }, 39},
        {"negative bitmap size", [](ScriptSettings& s) { s.bitmapSize = -1; }, 39},
        {"licence texts", [](ScriptSettings& s) { s.licenseTexts.resize(21); }, 24},
        {"readme texts", [](ScriptSettings& s) { s.readmeTexts.resize(21); }, 26},
        {"volume name", [](ScriptSettings& s) { s.volumeBaseName = "  "; }, 21},
        {"patch offset", [](ScriptSettings& s) { s.patchOffset = -1; }, 23},
        {"patch beyond file", [](ScriptSettings& s) { s.patchOffset = 5001; }, 23},
        {"patch at file end", [](ScriptSettings& s) { s.patchOffset = 5000; }, 0},
    };
    for (const Case& c : cases) {
        ScriptSettings s = fullSettings();
        c.edit(s);
        // The writer's own failure state is not looked at, because these values are wrong on
        // purpose and have to reach the reader, whose checks are tested.
        ScriptWriter w;
        writeSettings(w, s);
        const Bytes bytes = w.take();
        ScriptReader r(bytes.data(), bytes.size());
        // The patch offset is checked against this length: 5000, exactly the end, passes and 5001
        // gives code 23.
        r.setFileLength(5000);
        ScriptSettings back;
        readSettings(r, back);
        EXPECT_EQ(r.failure(), c.code) << c.what;
    }
}

TEST(ScriptFormatTest, ScriptKeyIsTestedAfterTheTitleItems) {
    const Bytes bytes = writeWith(fullSettings(), writeSettings);
    std::vector<ScriptStep> steps;
    // The right key, a checksum over all the settings bytes, runs first and the wrong key 0
    // second. Both runs append to the same list of steps, so this order is what makes the list's
    // tail belong to the run that stops early.
    for (uint32_t key : {BlockChecksum(bytes.data(), static_cast<int32_t>(bytes.size())), 0u}) {
        ScriptReader r(bytes.data(), bytes.size());
        r.setExpectedScriptKey(key);
        r.setStepHandler([&](ScriptStep s) { steps.push_back(s); });
        ScriptSettings back;
        readSettings(r, back);
        // Relies on the real checksum not being 0; the value 0 is compared like any other key and
        // does not switch the test off.
        EXPECT_EQ(r.failure(), key ? 0 : 25);
    }
    // The bad key stops the reader right after the title items.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[steps.size() - 2], ScriptStep::OptionWord);
    EXPECT_EQ(steps.back(), ScriptStep::TitleItems);
}

TEST(ScriptFormatTest, RecordsRoundTripEveryType) {
    const ScriptRecords rec = fullRecords();
    const Bytes bytes = writeWith(rec, writeRecords);
    ScriptReader r(bytes.data(), bytes.size());
    ScriptRecords back;
    ASSERT_TRUE(readRecords(r, back));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back, rec);
    EXPECT_EQ(back.shortcuts[0].fromScript, 1);
    // A lower-case terminator is an ordinary record.
    EXPECT_EQ(back.deletions[1].fileSpec, "~~the end~~");
}

// Returns the reader's code for the given records, 0 when they are accepted. Writer failures are
// passed over, since lists beyond their limit have to get as far as the reader.
int recordsCode(const ScriptRecords& rec) {
    ScriptWriter w;
    writeRecords(w, rec);
    const Bytes bytes = w.take();
    ScriptReader r(bytes.data(), bytes.size());
    ScriptRecords back;
    readRecords(r, back);
    return r.failure();
}

TEST(ScriptFormatTest, ListLimits) {
    struct Case {
        const char* what;
        void (*edit)(ScriptRecords&);
        int code;
    };
    // Limits are tested from both sides where it matters: 10000 associations pass and 10001 give
    // 36. Resizing appends empty records, which count like filled ones.
    const Case cases[] = {
        {"1001 deletions", [](ScriptRecords& r) { r.deletions.resize(1001); }, 0},
        {"1002 deletions", [](ScriptRecords& r) { r.deletions.resize(1002); }, 38},
        {"1000 windows", [](ScriptRecords& r) { r.windows.resize(1000); }, 0},
        {"1001 windows", [](ScriptRecords& r) { r.windows.resize(1001); }, 41},
        {"no windows", [](ScriptRecords& r) { r.windows.clear(); }, 0},
        {"10000 associations", [](ScriptRecords& r) { r.associations.resize(10000); }, 0},
        {"10001 associations", [](ScriptRecords& r) { r.associations.resize(10001); }, 36},
        {"10001 shortcuts", [](ScriptRecords& r) { r.shortcuts.resize(10001); }, 48},
        {"10001 uninstall values", [](ScriptRecords& r) { r.uninstallValues.resize(10001); }, 37},
        {"200 languages",
         [](ScriptRecords& r) {
             // Names and texts are resized together because each string carries one text per
             // language. That leaves the number of languages as the only thing out of the
             // ordinary.
             r.languages.names.assign(200, String("L"));
             for (auto& s : r.languages.strings) s.assign(200, String("x"));
         },
         0},
        {"201 languages",
         [](ScriptRecords& r) {
             r.languages.names.assign(201, String("L"));
             for (auto& s : r.languages.strings) s.assign(201, String("x"));
         },
         30},
        {"no languages",
         [](ScriptRecords& r) {
             r.languages.names.clear();
             for (auto& s : r.languages.strings) s.clear();
         },
         30},
        {"no strings", [](ScriptRecords& r) { r.languages.strings.clear(); }, 31},
        {"10001 strings",
         [](ScriptRecords& r) {
             // Each added string has two texts to match the two languages, so the count of strings
             // is what gets refused.
             r.languages.strings.resize(10001, {"a", "b"});
         },
         31},
        {"end marker", [](ScriptRecords& r) { r.endMarker = 0; }, 32},
    };
    for (const Case& c : cases) {
        ScriptRecords r = fullRecords();
        c.edit(r);
        EXPECT_EQ(recordsCode(r), c.code) << c.what;
    }
}

TEST(ScriptFormatTest, NegativeCountsAreRefused) {
    ScriptWriter w;
    writeRecords(w, ScriptRecords{});  // no deletions, then the association count at offset 12
    Bytes bytes = w.take();
    // Four 0xFF bytes are -1 as a signed 32-bit count. It has to give the same code as a list that
    // is too long; a check of the upper limit alone would let it pass.
    bytes[12] = bytes[13] = bytes[14] = bytes[15] = 0xFF;
    ScriptReader r(bytes.data(), bytes.size());
    ScriptRecords back;
    readRecords(r, back);
    EXPECT_EQ(r.failure(), 36);
}

TEST(ScriptFormatTest, LanguageTableChoosesEnglishAndNormalisesLineBreaks) {
    struct Case {
        std::vector<String> names;
        int current;
    };
    // The last name that is exactly "English" wins, so two of them give index 1. The match is
    // case-sensitive, and without one the first language is taken.
    const Case cases[] = {
        {{"Deutsch", "English"}, 1},
        {{"English", "English"}, 1},
        {{"Deutsch", "english"}, 0},
        {{"English", "Deutsch"}, 0},
    };
    for (const Case& c : cases) {
        ScriptRecords rec;
        rec.languages.names = c.names;
        // A lone LF, a lone CR and the pair LF CR each become one CR LF. In "c\rd\n\re" the pair
        // counts as a single break, so no empty line appears between d and e.
        rec.languages.strings = {{"a\nb", "c\rd\n\re"}};
        const Bytes bytes = writeWith(rec, writeRecords);
        ScriptReader r(bytes.data(), bytes.size());
        ScriptRecords back;
        ASSERT_TRUE(readRecords(r, back));
        EXPECT_EQ(back.languages.current, c.current) << c.names[0].c_str() << "/" << c.names[1].c_str();
        EXPECT_EQ(back.languages.strings[0][0], "a\r\nb");
        EXPECT_EQ(back.languages.strings[0][1], "c\r\nd\r\ne");
        // There is one string, so index 0 is the only valid one; the count itself and negative
        // indexes give null instead of reading past the table.
        ASSERT_NE(languageText(back.languages, 0), nullptr);
        EXPECT_EQ(languageText(back.languages, 1), nullptr);  // the string count
        EXPECT_EQ(languageText(back.languages, -1), nullptr);
    }
    EXPECT_EQ(languageText(LanguageTable{}, 0), nullptr);
}

TEST(ScriptFormatTest, ShortStreamYieldsZerosAndStopsAtAListLimit) {
    // A script that ends after the settings: every later text is empty, so the deletion list
    // fills with empty records until its limit.
    const Bytes bytes = writeWith(fullSettings(), writeSettings);
    // One reader serves both calls, so the records are read from where the settings ended, which
    // is the end of the data.
    ScriptReader r(bytes.data(), bytes.size());
    ScriptSettings s;
    ASSERT_TRUE(readSettings(r, s));
    ScriptRecords rec;
    EXPECT_FALSE(readRecords(r, rec));
    // The same code as for 1002 deletions. The list limit is what ends the loop here, as an empty
    // text is never the terminator; without it, reading a short script would not stop.
    EXPECT_EQ(r.failure(), 38);
    EXPECT_TRUE(r.truncated());
}

TEST(ScriptFormatTest, WriterRefusesTextsWithZeroBytes) {
    ScriptSettings s = fullSettings();
    // The length 3 keeps the zero inside the string. A text is stored up to its zero byte, so this
    // one would be cut to "a" and the rest taken for the next item.
    s.publisher = String("a\0b", 3);
    ScriptWriter w;
    writeSettings(w, s);
    // Read once after all settings are written, so the failure has to be still visible then,
    // although publisher is not the last item.
    EXPECT_EQ(w.failure(), ByteWriter::kTextWithZero);
}

TEST(ScriptFormatTest, FlagNamesRoundTrip) {
    int named = 0;
    for (int bit = 0; bit < 64; ++bit) {
        const char* name = productFlagName(bit);
        if (!name) continue;
        ++named;
        EXPECT_EQ(productFlagBit(name), bit);
    }
    // Bits without a name are skipped by the loop, so this count is what catches a name that goes
    // missing. It changes with each flag that gains or loses a name.
    EXPECT_EQ(named, 61);
    EXPECT_EQ(productFlagName(3), nullptr);
    EXPECT_EQ(productFlagBit("uninstallsupport"), -1);
}

// The expected result is an index into the entries, -1 for no match. The first fitting entry wins:
// the viewer title under class "Edit" gives 2, although entry 4 has the same title.
TEST(WindowsToClose, MatchByExactClassOrTitleOfAnEntryForThisRun) {
    const std::vector<AutoCloseEntry> entries = {
        {"ViewerFrame", "", 0x1},     // only before installing
        {"ViewerFrame", "", 0x2},     // 1
        {"", "Halvorn Viewer", 0x2},  // 2
        {"", "", 0x2},                // matches nothing
        {"Other", "Halvorn Viewer", 0x3},
    };
    struct Case {
        const char* className;
        const char* title;
        WindowCloseTime when;
        int entry;
    };
    // Class or title alone is enough, so "Other" with an empty title still finds entry 4. An empty
    // field in an entry matches nothing, not even an empty class or title; otherwise the last case
    // would hit entry 1, and windows without a title would be closed by mistake.
    const Case cases[] = {
        {"ViewerFrame", "anything", WindowCloseTime::BeforeUninstall, 1},
        {"ViewerFrame", "anything", WindowCloseTime::BeforeInstall, 0},
        {"viewerframe", "", WindowCloseTime::BeforeUninstall, -1},  // case-sensitive
        {"Edit", "Halvorn Viewer", WindowCloseTime::BeforeUninstall, 2},
        {"Edit", "halvorn viewer", WindowCloseTime::BeforeUninstall, -1},
        {"Other", "", WindowCloseTime::BeforeUninstall, 4},
        {"", "", WindowCloseTime::BeforeUninstall, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchingWindowEntry(entries, c.when, c.className, c.title), c.entry)
            << c.className << " / " << c.title;
}

}  // namespace
}  // namespace halvorn
