// The product's Uninstall values with their write rules, the script's extra values, and the
// SharedFiles text that the shared-file counts are raised and lowered by.
#include "install/registration_rules.h"

#include <gtest/gtest.h>

#include <map>

namespace halvorn {
namespace {

using Kind = RegistrationValue::Kind;

// Indexing by name loses the order, which is why the tests check order through names(). Looking up
// an absent name with [] quietly adds a default value, so a test for absence has to use count().
std::map<std::string, RegistrationValue> byName(const std::vector<RegistrationValue>& values) {
    std::map<std::string, RegistrationValue> m;
    for (const RegistrationValue& v : values) m[v.name] = v;
    return m;
}

// Keeps the order and any duplicates of the list, so a comparison with the result fails on a
// moved, repeated or left-out value.
std::vector<std::string> names(const std::vector<RegistrationValue>& values) {
    std::vector<std::string> out;
    for (const RegistrationValue& v : values) out.emplace_back(v.name);
    return out;
}

// The size is 6143 bytes, one byte short of 6 KB, so an expected 5 proves that the kilobytes are
// rounded down. The folder holds a blank, so the command lines built from it need their quotes.
RegistrationFacts sampleFacts() {
    RegistrationFacts f;
    f.installDir = "C:\\Program Files\\Demo";
    f.uninstallerPath = "C:\\Program Files\\Demo\\uninst\\Uninstall.exe";
    f.uninstallArgs = "/u:\"Demo Product\"";
    f.installerPath = "D:\\setup.exe";
    f.titleFallback = "Demo Setup";
    f.installDate = "12/15/26";
    f.estimatedBytes = 5 * 1024 + 1023;
    return f;
}

TEST(RegistrationRules, AllValuesInOrderWithTheirRules) {
    ScriptSettings s;
    s.productName = "Demo Product";
    s.displayVersion = "3.12";
    // Bit 63 makes the option word negative once it is read as signed, which the ProductFlags
    // check below depends on.
    s.productFlags = flagBit(ProductFlag::UninstallSupport) | (uint64_t{1} << 63);
    s.shortcutMode = 1;
    // Two different colours, so that BottomColor is written and MonoColor is 0; equal ones are
    // covered by the next test.
    s.topColor = 0x102030;
    s.bottomColor = 0x405060;
    s.titleSize = 1.5;
    // The bitmap values need both this bit and a bitmap that is not empty.
    s.productFlags |= flagBit(ProductFlag::KeepBackgroundBitmap);
    s.backgroundBitmap = "BM...";
    s.bitmapSize = 40;
    s.bitmapTPI = 96;
    const RegistrationPlan plan = registrationValues(s, sampleFacts());

    // The list is compared whole, so the order counts too. Values the settings leave empty, such
    // as Publisher, still have their place in it; dropIfEmpty tells the writer how to treat them.
    EXPECT_EQ(names(plan.beforeExtras), (std::vector<std::string>{"UninstallString", "QuietUninstallString",
                                                                  "DisplayName",     "InstallSource",
                                                                  "DisplayVersion",  "Publisher",
                                                                  "VersionMajor",    "VersionMinor",
                                                                  "ProductRegistry", "ProductStartMenu",
                                                                  "SharedPath",      "ProductFonts",
                                                                  "ProductFlags",    "UninstallBatch1",
                                                                  "UninstallBatch2", "SharedFiles",
                                                                  "UninstallSubdir", "ShortcutMode",
                                                                  "NotifyURL",       "EstimatedSize",
                                                                  "DisplayTitle",    "TitleColor",
                                                                  "TitleSize",       "TopColor",
                                                                  "BottomColor",     "MonoColor",
                                                                  "TitleShadow",     "TitlePosition",
                                                                  "TitleFont",       "TaskbarText",
                                                                  "BitmapSize",      "BitmapTPI",
                                                                  "StretchMode"}));
    // These two form a list of their own, apart from the values that come before the script's
    // extra values.
    EXPECT_EQ(names(plan.afterExtras), (std::vector<std::string>{"InstallLocation", "InstallDate"}));

    auto v = byName(plan.beforeExtras);
    EXPECT_EQ(v["UninstallString"].text,
              "\"C:\\Program Files\\Demo\\uninst\\Uninstall.exe\" /u:\"Demo Product\"");
    // The quiet form differs from UninstallString only by the /a switch, which goes between the
    // quoted path and the product's arguments.
    EXPECT_EQ(v["QuietUninstallString"].text,
              "\"C:\\Program Files\\Demo\\uninst\\Uninstall.exe\" /a /u:\"Demo Product\"");
    EXPECT_EQ(v["InstallSource"].text, "D:\\setup.exe");
    // Each side of the point is read as a whole number, so "3.12" gives minor 12 and not 1.
    EXPECT_EQ(v["VersionMajor"].number, 3);
    EXPECT_EQ(v["VersionMinor"].number, 12);
    // The option word as a signed 64-bit number.
    EXPECT_EQ(v["ProductFlags"].text, "-9223372036854743036");
    // The option word is written whatever it holds, while an empty publisher or shared file list
    // is marked to be dropped.
    EXPECT_FALSE(v["ProductFlags"].dropIfEmpty);
    EXPECT_TRUE(v["Publisher"].dropIfEmpty);
    EXPECT_TRUE(v["SharedFiles"].dropIfEmpty);
    EXPECT_EQ(v["ShortcutMode"].kind, Kind::Number);
    EXPECT_TRUE(v["ShortcutMode"].dropIfEmpty);
    // 6143 / 1024 is 5 in whole numbers.
    EXPECT_EQ(v["EstimatedSize"].number, 5);
    // The settings carry no display title here, so the fallback from the facts is used.
    EXPECT_EQ(v["DisplayTitle"].text, "Demo Setup");
    // The size can have a fraction, so it is held as text.
    EXPECT_EQ(v["TitleSize"].text, "1.5");
    EXPECT_EQ(v["BottomColor"].number, 0x405060);
    EXPECT_EQ(v["MonoColor"].number, 0);
    // Background settings are always written, the font text too even when empty.
    EXPECT_FALSE(v["TitleFont"].dropIfEmpty);
    EXPECT_EQ(v["BitmapSize"].number, 40);
    EXPECT_EQ(v["BitmapTPI"].number, 96);
    // The test never sets a stretch mode, so 2 is what untouched settings lead to.
    EXPECT_EQ(v["StretchMode"].number, 2);
    EXPECT_EQ(byName(plan.afterExtras)["InstallLocation"].text, "C:\\Program Files\\Demo");
}

// Two outcomes must not be mixed up here: a value absent from the plan leaves an earlier
// installation's value standing, while one of kind Delete asks for its removal.
TEST(RegistrationRules, ValuesThatAreDeletedOrLeftAlone) {
    ScriptSettings s;
    s.displayVersion = "2024";  // no point: no version numbers, earlier ones stay
    s.displayTitle = "Own title";
    s.topColor = s.bottomColor = 0x123456;
    s.backgroundBitmap = "BM...";  // present, but option bit 15 is off
    RegistrationFacts f = sampleFacts();
    // Less than one full kilobyte gives no size, so the value is deleted rather than written as 0.
    f.estimatedBytes = 1023;
    auto v = byName(registrationValues(s, f).beforeExtras);
    // count() is needed, since [] would create the entry and hide that the plan left it out.
    EXPECT_EQ(v.count("VersionMajor"), 0u);
    EXPECT_EQ(v.count("VersionMinor"), 0u);
    EXPECT_EQ(v["EstimatedSize"].kind, Kind::Delete);
    EXPECT_EQ(v["DisplayTitle"].text, "Own title");
    // With equal colours one is enough: BottomColor goes and MonoColor becomes 1.
    EXPECT_EQ(v["BottomColor"].kind, Kind::Delete);
    EXPECT_EQ(v["MonoColor"].number, 1);
    EXPECT_EQ(v["BitmapSize"].kind, Kind::Delete);
    EXPECT_EQ(v["BitmapTPI"].kind, Kind::Delete);
    EXPECT_EQ(v["StretchMode"].kind, Kind::Delete);

    // With the bitmap kept, only an unknown resolution is deleted.
    s.productFlags |= flagBit(ProductFlag::KeepBackgroundBitmap);
    // The plan is built anew because it does not follow later changes to the settings. Only the
    // bit differs from the first plan, so the changed BitmapSize comes from it alone.
    v = byName(registrationValues(s, f).beforeExtras);
    EXPECT_EQ(v["BitmapSize"].kind, Kind::Number);
    EXPECT_EQ(v["BitmapTPI"].kind, Kind::Delete);
}

TEST(RegistrationRules, VersionNumbersAndEstimatedSize) {
    struct Case {
        const char* version;
        bool has;
        int32_t major, minor;
    };
    // A point is what makes a version count, even with no number before it: "v2.5" and ".9" both
    // get major 0. The minor number ends at the next character that is no digit, so "1.0.7" gives
    // 0.
    for (const Case& c : {Case{"3.12", true, 3, 12}, Case{"1.0.7", true, 1, 0}, Case{"10", false, 0, 0},
                          Case{"v2.5", true, 0, 5}, Case{".9", true, 0, 9}, Case{"", false, 0, 0}}) {
        // No case expects -1, so a call that returns true without setting both numbers is caught.
        int32_t major = -1, minor = -1;
        EXPECT_EQ(versionNumbers(c.version, major, minor), c.has) << c.version;
        if (c.has) {
            EXPECT_EQ(major, c.major) << c.version;
            EXPECT_EQ(minor, c.minor) << c.version;
        }
    }
    uint32_t kb = 0;
    EXPECT_FALSE(estimatedSizeKb(0, kb));
    EXPECT_FALSE(estimatedSizeKb(1023, kb));
    EXPECT_TRUE(estimatedSizeKb(1024, kb));
    EXPECT_EQ(kb, 1u);
    // This is the largest byte count whose kilobytes fit in 32 bits. One byte more, as in the last
    // check, must be refused, as its low 32 bits would be 0. The uint64_t keeps the product itself
    // from wrapping.
    EXPECT_TRUE(estimatedSizeKb(uint64_t{0xFFFFFFFF} * 1024 + 1023, kb));
    EXPECT_EQ(kb, 0xFFFFFFFFu);
    EXPECT_FALSE(estimatedSizeKb(uint64_t{0x100000000} * 1024, kb));
}

TEST(RegistrationRules, ExtraValuesByTypeAndPath) {
    struct Case {
        UninstallData record;
        const char* expanded;
        const char* keyPath;
        const char* valueName;
        ExtraValue::Kind kind;
        int32_t number;
    };
    // Sets only the name and the type. The value's data reaches extraValue as a separate, already
    // expanded argument.
    auto record = [](const char* name, uint8_t type) {
        UninstallData r;
        r.valueName = name;
        r.valueType = type;
        return r;
    };
    // A name with a path is split at its last backslash; one without gets an empty key path. Type
    // 2 gives expandable text, 4 a number with empty text read as 0, and 7, like 1, plain text.
    const Case cases[] = {
        {record("Comments", 1), "hello", "", "Comments", ExtraValue::Kind::Text, 0},
        {record("\\HKCU\\Software\\Demo\\Path", 2), "%SystemRoot%", "\\HKCU\\Software\\Demo", "Path",
         ExtraValue::Kind::Expandable, 0},
        {record("NoModify", 4), "1", "", "NoModify", ExtraValue::Kind::Number, 1},
        {record("NoRepair", 4), "", "", "NoRepair", ExtraValue::Kind::Number, 0},
        {record("Odd", 7), "x", "", "Odd", ExtraValue::Kind::Text, 0},
    };
    for (const Case& c : cases) {
        const ExtraValue v = extraValue(c.record, c.expanded);
        EXPECT_EQ(v.keyPath, c.keyPath) << c.record.valueName.c_str();
        EXPECT_EQ(v.valueName, c.valueName);
        EXPECT_EQ(v.kind, c.kind) << c.record.valueName.c_str();
        // Which member holds the result depends on the kind, so only that one is compared.
        if (c.kind == ExtraValue::Kind::Number)
            EXPECT_EQ(v.number, c.number);
        else
            EXPECT_EQ(v.text, c.expanded);
    }
}

// The marks are tried once each from the end: caret, then blank, then type library mark. A type
// library mark followed by a blank and a caret therefore loses all three, but in "C:\a " plus that
// mark the blank stays, because its turn passed while the mark still stood behind it.
TEST(RegistrationRules, SharedFilesMarkersComeOffOneEachInOrder) {
    const char tl = kTypeLibraryMark;
    struct Case {
        std::string entry, name;
    };
    for (const Case& c : {Case{"C:\\a.dll^", "C:\\a.dll"}, Case{"C:\\a.dll ", "C:\\a.dll"},
                          Case{std::string("C:\\a.tlb") + tl, "C:\\a.tlb"}, Case{"C:\\a.dll", "C:\\a.dll"},
                          // a blank followed by a caret loses both; a doubled marker only one
                          Case{"C:\\a.dll ^", "C:\\a.dll"}, Case{"C:\\a.dll^^", "C:\\a.dll^"},
                          Case{std::string("C:\\a") + tl + " ^", std::string("C:\\a")},
                          Case{std::string("C:\\a ") + tl, "C:\\a "}, Case{"^", ""}}) {
        EXPECT_EQ(withoutSharedFileMarker(String(c.entry)).std(), c.name) << c.entry;
    }
}

// Markers are written inside the quotes and are gone from the names read back. Quotes within a
// name are doubled in the text, and semicolons stand only between entries.
TEST(RegistrationRules, SharedFilesTextRoundTrip) {
    String text;
    const String entries[] = {"C:\\Windows\\System32\\a.dll^", "C:\\Common\\b.dll", "C:\\Odd \"name\".dll "};
    for (const String& e : entries) appendSharedFilesEntry(text, e);
    EXPECT_EQ(text, "\"C:\\Windows\\System32\\a.dll^\";\"C:\\Common\\b.dll\";\"C:\\Odd \"\"name\"\".dll \"");

    // takeSharedFileNames removes what it reads from its argument, so it works on a copy.
    String taken = text;
    EXPECT_EQ(takeSharedFileNames(taken), (std::vector<String>{"C:\\Windows\\System32\\a.dll",
                                                               "C:\\Common\\b.dll", "C:\\Odd \"name\".dll"}));
    EXPECT_TRUE(taken.empty());
}

// The walk removes an entry and one separator at a time, and what it leaves shows where it
// stopped. In "a";;"b" one semicolon goes with "a", and the second is no opening quote, so the
// walk ends there. A missing closing quote is tolerated: the entry runs to the end of the text.
TEST(RegistrationRules, SharedFilesWalkStopsAtAnEmptyOrUnquotedEntry) {
    struct Case {
        const char* text;
        std::vector<String> names;
        const char* rest;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"\"a\";\"^\";\"b\"", {"a"}, ";\"b\""},  // the empty entry is taken, then the walk ends
        {"\"a\";;\"b\"", {"a"}, ";\"b\""},
        {"\"a\";junk;\"b\"", {"a"}, "junk;\"b\""},
        {"\"unterminated", {"unterminated"}, ""},
    };
    for (const Case& c : cases) {
        String text = c.text;
        EXPECT_EQ(takeSharedFileNames(text), c.names) << c.text;
        // The remaining text is checked as well, since equal names alone would not show whether
        // the stopping entry was consumed.
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

}  // namespace
}  // namespace halvorn
