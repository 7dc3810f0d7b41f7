// Stamp comparison and the replacement decision from what is known about the existing file.
#include <gtest/gtest.h>

#include "install/replacement_rules.h"

namespace halvorn {
namespace {

// Fields run year, month, day, hour, minute, second. A zero date means no date and an hour of -1
// means no time, so midnight (hour 0) remains a real time.
constexpr FileStamp kNoDate{0, 0, 0, 10, 0, 0};
constexpr FileStamp kNoTime{2024, 3, 1, -1, 0, 0};
constexpr FileStamp kNothing{0, 0, 0, -1, 0, 0};

// Parts are weighed from year down to second, and the first difference decides: 2024-02-01 against
// 2024-01-31 gives 1 although its day is smaller. A missing part ranks above a present one only
// when the other side has it; when both lack it, the next part decides, or the stamps are equal.
TEST(CompareStampsTest, MissingPartsCountAsLater) {
    struct Case {
        FileStamp a;
        FileStamp b;
        int sign;
    };
    const Case cases[] = {
        {{2024, 3, 1, 10, 0, 0}, {2024, 3, 1, 10, 0, 0}, 0},
        {{2023, 12, 31, 23, 59, 59}, {2024, 1, 1, 0, 0, 0}, -1},
        {{2024, 2, 1, 0, 0, 0}, {2024, 1, 31, 0, 0, 0}, 1},
        {{2024, 1, 2, 0, 0, 0}, {2024, 1, 1, 23, 0, 0}, 1},
        {{2024, 1, 1, 9, 59, 0}, {2024, 1, 1, 10, 0, 0}, -1},
        {{2024, 1, 1, 10, 1, 0}, {2024, 1, 1, 10, 0, 59}, 1},
        {{2024, 1, 1, 10, 0, 5}, {2024, 1, 1, 10, 0, 3}, 1},
        {{2024, 1, 1, 10, 0, 3}, {2024, 1, 1, 10, 0, 5}, -1},
        // No date is later than any date, no time later than any time.
        {kNoDate, {2024, 3, 1, 10, 0, 0}, 1},
        {{2099, 3, 1, 10, 0, 0}, kNoDate, -1},
        {kNoTime, {2024, 3, 1, 23, 59, 59}, 1},
        {{2024, 3, 1, 23, 59, 59}, kNoTime, -1},
        {kNoTime, kNoTime, 0},
        {kNothing, kNothing, 0},
        // Without dates the times decide.
        {kNoDate, {0, 0, 0, 11, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        const int r = compareStamps(c.a, c.b);
        // Only the sign is compared, because compareStamps may return any size of difference; this
        // expression folds 30 to 1 and -2 to -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign)
            << c.a.year << "-" << c.a.month << "-" << c.a.day << " " << c.a.hour << " vs " << c.b.year << "-"
            << c.b.month << " " << c.b.hour;
    }
    // The seconds give the difference itself.
    EXPECT_EQ(compareStamps({2024, 1, 1, 10, 0, 50}, {2024, 1, 1, 10, 0, 20}), 30);
}

// Both stamps share the same time of day, so the year alone decides in the rows that use them.
constexpr FileStamp kOld{2020, 1, 1, 12, 0, 0};
constexpr FileStamp kNew{2024, 1, 1, 12, 0, 0};

// The texts begin with a space and end in CR LF. They are matched byte for byte below, so a
// changed blank or line end fails the rows.
const char* const kOut = " is out of date and will be replaced.\r\n";
const char* const kUp = " is up to date.\r\n";
const char* const kVersion = " was not installed because its version is not newer.\r\n";
const char* const kDate = " was not installed because its date is not newer.\r\n";
const char* const kNewer = " was not installed because the existing file is newer.\r\n";

// A plain aggregate, so a table row can spell the existing file in braces. A file can exist with
// stampKnown false, which stands for a stamp that could not be read; its stamp is then
// meaningless.
struct Facts {
    bool exists;
    bool stampKnown;
    FileStamp stamp;
    const char* version;
};
constexpr Facts kAbsent{false, false, {}, ""};
Facts present(FileStamp s, const char* version = "") {
    return {true, true, s, version};
}

// The fields up to existing are the input, the four after it the expected outcome. Rows are
// positional, so a new field in the middle shifts the meaning of those that follow.
struct DecisionCase {
    const char* what;
    int32_t kind;
    int32_t flags;
    FileStamp entryStamp;
    const char* entryVersion;
    Facts existing;
    bool write;
    // Not a copy of existing.exists. Kind 0 over a present file expects false, while kinds 1, 4
    // and 6 to 9 expect true once a date or version rule has looked at the file.
    bool existed;
    const char* log;  // null: no line
    // True only in rows that write nothing: kinds 0 and 5 kept by mode 0x0C, and kind 9 refused by
    // version or date. The permanent flag turns it off for kind 9.
    bool record;
};

// The mode in the flags is applied first and may settle the matter; otherwise the kind decides. So
// kind 9 in mode 0x04 is not written although its date is newer, and mode 0x10 refuses an older
// entry even for kind 0, which would otherwise always write.
TEST(DecideReplacementTest, ModesAndKindRules) {
    const int32_t P = kEntryPermanent;
    // Existing versions are given with each number padded to ten digits, so text order equals
    // number order. Entry "2.1" beats 0000000002.0000000000, but "2.0" loses to the same number
    // with four parts, since the longer text is greater. A blank entry version skips this step,
    // and the date alone decides. An equal stamp is "up to date" for kind 1 but "date is not
    // newer" for kind 8.
    const DecisionCase cases[] = {
        // Replace modes.
        {"never, absent", 0, 0x04, kNew, "", kAbsent, false, false, nullptr, false},
        {"never, present", 9, 0x04, kNew, "", present(kOld), false, false, nullptr, false},
        {"only if present, absent", 0, 0x08, kNew, "", kAbsent, false, false, nullptr, false},
        {"only if present, present", 0, 0x08, kNew, "", present(kOld), true, false, nullptr, false},
        {"only if absent, present", 0, 0x0C, kNew, "", present(kOld), false, false, nullptr, true},
        {"only if absent, present 5", 5, 0x0C, kNew, "", present(kOld), false, false, nullptr, true},
        {"only if absent, present, permanent", 9, 0x0C | P, kNew, "", present(kOld), false, false, nullptr,
         false},
        {"only if absent, present kind 1", 1, 0x0C, kNew, "", present(kOld), false, false, nullptr, false},
        {"only if absent, absent", 1, 0x0C, kNew, "", kAbsent, true, false, nullptr, false},
        {"unless newer, newer", 0, 0x10, kOld, "", present(kNew), false, false, kNewer, false},
        {"unless newer, older", 0, 0x10, kNew, "", present(kOld), true, false, nullptr, false},
        {"unless newer, same", 1, 0x10, kNew, "", present(kNew), false, true, kUp, false},
        {"unless newer, unreadable stamp", 1, 0x10, kOld, "", {true, false, {}, ""}, true, true, kOut, false},
        {"unless newer, entry without time", 0, 0x10, kNoTime, "", present(kNew), true, false, nullptr,
         false},
        {"unnamed mode 0x18", 1, 0x18, kNew, "", present(kNew), false, true, kUp, false},
        // Kinds 1 and 4: dates.
        {"shared, absent", 1, 0, kNew, "", kAbsent, true, false, nullptr, false},
        {"shared, same stamp", 1, 0, kNew, "", present(kNew), false, true, kUp, false},
        {"shared, older existing", 1, 0, kNew, "", present(kOld), true, true, kOut, false},
        {"shared, newer existing", 1, 0, kOld, "", present(kNew), false, true, kUp, false},
        {"shared, entry without time", 1, 0, kNoTime, "", present(kOld), true, true, kOut, false},
        {"font, unreadable stamp", 4, 0, kOld, "", {true, false, {}, ""}, true, true, kOut, false},
        // Kinds 6 to 9: versions, then dates.
        {"system, absent", 6, 0, kNew, "2.0", kAbsent, true, false, nullptr, false},
        {"system, longer existing version", 6, 0, kNew, "2.0",
         present(kOld, "0000000002.0000000000.0000000000.0000000000"), false, true, kVersion, false},
        {"system, newer version, newer existing date", 6, 0, kOld, "2.1",
         present(kNew, "0000000002.0000000000"), false, true, kDate, false},
        {"system, newer version and date", 7, 0, kNew, "2.1", present(kOld, "0000000002.0000000000"), true,
         true, kOut, false},
        {"system, same stamp, no versions", 8, 0, kNew, "", present(kNew), false, true, kDate, false},
        {"system, blank entry version", 6, 0, kNew, " \t\r\n", present(kOld, "0000000009"), true, true, kOut,
         false},
        {"system, unreadable stamp", 6, 0, kNew, "1.0", {true, false, {}, ""}, true, true, kOut, false},
        {"if newer, older version", 9, 0, kNew, "1.0", present(kOld, "0000000002"), false, true, kVersion,
         true},
        {"if newer, older version, permanent", 9, P, kNew, "1.0", present(kOld, "0000000002"), false, true,
         kVersion, false},
        {"if newer, older date", 9, 0, kOld, "3.0", present(kNew, "0000000002"), false, true, kDate, true},
        {"if newer, letters compare upper-cased", 9, 0, kNew, "1.0B", present(kOld, "0000000001.0000000000B"),
         false, true, kVersion, true},
        // Kinds 0 and 5 always write and never look.
        {"plain, present", 0, 0, kOld, "", present(kNew), true, false, nullptr, false},
        {"startup, present", 5, 0, kOld, "", present(kNew), true, false, nullptr, false},
    };
    for (const DecisionCase& c : cases) {
        // Entry and file are built anew for each row, so nothing set by one row can carry over
        // into the next.
        ArchiveEntry e;
        e.kind = c.kind;
        e.flags = c.flags;
        e.stamp = c.entryStamp;
        // The entry's version travels in its text field; the existing file's has a field of its
        // own.
        e.text = c.entryVersion;
        ExistingFile f;
        f.exists = c.existing.exists;
        f.stampKnown = c.existing.stampKnown;
        f.stamp = c.existing.stamp;
        f.version = c.existing.version;
        // The facts are passed in, so the rules run without touching a disk.
        const ReplacementOutcome o = decideReplacementByFacts(e, f);
        EXPECT_EQ(o.write, c.write) << c.what;
        EXPECT_EQ(o.existed, c.existed) << c.what;
        // EXPECT_STREQ takes two null pointers as equal and a null against a text as different, so
        // a null in the table demands that no line is given.
        EXPECT_STREQ(o.logLine, c.log) << c.what;
        EXPECT_EQ(o.recordForUninstaller, c.record) << c.what;
    }
}

// These questions must agree with the decision above: a fact reported as not needed may stay
// unread, so the decision must not depend on it. Mode 0x0C needs existence but no stamp, mode 0x10
// needs the stamp even for kind 0, and a blank entry version makes reading the existing version
// pointless.
TEST(DecideReplacementTest, FactsAreGatheredOnlyWhereTheRulesLook) {
    EXPECT_FALSE(replacementLooksForFile(0x04, 6));
    EXPECT_FALSE(replacementLooksForFile(0, 0));
    EXPECT_FALSE(replacementLooksForFile(0x14, 5));
    EXPECT_TRUE(replacementLooksForFile(0x08, 0));
    EXPECT_TRUE(replacementLooksForFile(0, 4));
    EXPECT_FALSE(replacementReadsStamp(0x0C, 0));
    EXPECT_TRUE(replacementReadsStamp(0x10, 0));
    EXPECT_TRUE(replacementReadsStamp(0x08, 9));
    EXPECT_FALSE(replacementReadsVersion(1, "1.0"));
    EXPECT_FALSE(replacementReadsVersion(6, " "));
    EXPECT_TRUE(replacementReadsVersion(8, "1.0"));
}

TEST(ReplaceAtRestartTest, OnlyAFileAnotherProcessHolds) {
    using F = WriteFailure;
    struct Case {
        F failure;
        // For a held destination either of the first two is enough: true/false and false/true both
        // schedule, false/false does not. For the other failures neither helps.
        bool existed, replaceNew, scheduled;
    };
    const Case cases[] = {
        {F::DestinationHeld, true, false, true},
        {F::DestinationHeld, false, false, false},
        {F::DestinationHeld, false, true, true},
        // A full disk, a read-only file or a failed verification: a restart would not help.
        {F::DataNotWritten, true, true, false},
        {F::DestinationRefused, true, true, false},
        {F::VerifyMismatch, true, true, false},
    };
    // The rows have no names, so the inputs are streamed to tell which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(replaceAtRestart(c.failure, c.existed, c.replaceNew), c.scheduled)
            << static_cast<int>(c.failure) << c.existed << c.replaceNew;
}

}  // namespace
}  // namespace halvorn
