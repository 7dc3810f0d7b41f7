// The deletions phase's file patterns (lines, " /s", the line's folder, relative patterns)
// and the date and size conditions.
#include "install/file_deletion_rules.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

const String kInstall = "C:\\Program Files\\Demo";

TEST(FileDeletionRules, PatternLinesAndTheirFolders) {
    struct Case {
        const char* patternText;
        std::vector<std::vector<String>> patterns;
        std::vector<bool> recursive;
    };
    const Case cases[] = {
        {"C:\\Temp\\*.log /s", {{"C:\\Temp\\*.log"}}, {true}},
        // Only a lower-case s searches below; otherwise " /S" is part of the name.
        {"C:\\Temp\\*.log /S", {{"C:\\Temp\\*.log /S"}}, {false}},
        // A relative first pattern lies below the installation directory; the next one beside it.
        {"Data\\*.bak;*.old", {{kInstall + "\\Data\\*.bak", kInstall + "\\Data\\*.old"}}, {false}},
        {"*.tmp; old*.tmp ", {{kInstall + "\\*.tmp", kInstall + "\\old*.tmp"}}, {false}},
        {"C:\\a\\*.x;D:\\b\\*.y;sub\\*.z", {{"C:\\a\\*.x", "D:\\b\\*.y", "C:\\a\\sub\\*.z"}}, {false}},
        {"C:\\*.log", {{"C:\\*.log"}}, {false}},
        // Lines are trimmed, empty ones skipped; any line break separates them.
        {"  \r\n a.txt \r\n\r\nC:\\x\\b.txt /s\nc.txt",
         {{kInstall + "\\a.txt"}, {"C:\\x\\b.txt"}, {kInstall + "\\c.txt"}},
         {false, true, false}},
        {";*.tmp", {{kInstall + "\\*.tmp"}}, {false}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<DeletionLine> lines = deletionLines(c.patternText, kInstall);
        ASSERT_EQ(lines.size(), c.patterns.size()) << c.patternText;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].patterns, c.patterns[i]) << c.patternText;
            EXPECT_EQ(lines[i].recursive, c.recursive[i]) << c.patternText;
        }
    }
}

DateTime at(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute) {
    DateTime t;
    t.set(month, day, year);
    t.setTime(hour, minute, 0);
    return t;
}

TEST(FileDeletionRules, DateAndSizeConditions) {
    using V = DeletionVerdict;
    const DateTime lateOnDay = at(6, 22, 2026, 23, 59);
    const DateTime beforeNoon = at(6, 22, 2026, 11, 59);
    struct Case {
        int condition;
        const char* value;
        DateTime date;
        int64_t size;
        V verdict;
    };
    const Case cases[] = {
        {0, "", lateOnDay, 1, V::Delete},
        {7, "garbage", lateOnDay, 1, V::Delete},  // not a listed condition: always
        {-1, "", lateOnDay, 1, V::Delete},
        {5, "100", lateOnDay, 100, V::Delete},
        {5, "100", lateOnDay, 99, V::Keep},
        {4, "100", lateOnDay, 100, V::Delete},
        {4, "100", lateOnDay, 101, V::Keep},
        {6, "100", lateOnDay, 101, V::Keep},
        {6, "100abc", lateOnDay, 100, V::Delete},  // the leading number counts
        {5, "-5", lateOnDay, 0, V::Delete},
        {5, "5000000000", lateOnDay, 1, V::Keep},  // read as 32 bits: 705032704
        // Without a time of day whole days compare.
        {2, "2026-06-22", lateOnDay, 0, V::Delete},
        {1, "6/22/26", lateOnDay, 0, V::Delete},
        {3, "June 22, 2026", lateOnDay, 0, V::Delete},
        {3, "2026-06-21", lateOnDay, 0, V::Keep},
        // With one, the time counts too.
        {2, "2026-06-22 12:00", beforeNoon, 0, V::Keep},
        {2, "2026-06-22 12:00", lateOnDay, 0, V::Delete},
        {3, "2026-06-22 12:00", beforeNoon, 0, V::Delete},
        {1, "2026-06-22 11:59", beforeNoon, 0, V::Delete},
        // A time that does not parse falls back to the day.
        {2, "2026-06-22 25:00", beforeNoon, 0, V::Delete},
        {2, "2026-31-01", lateOnDay, 0, V::BadDate},
        {1, "", lateOnDay, 0, V::BadDate},
        {3, "12:00", lateOnDay, 0, V::BadDate},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deletionVerdict(c.condition, c.value, c.date, c.size), c.verdict)
            << c.condition << " " << c.value << " " << c.size;
    }
}

}  // namespace
}  // namespace halvorn
