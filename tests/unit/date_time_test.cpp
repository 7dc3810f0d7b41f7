// Dates and times: the 1582 switch, leap years, weekdays, the format letters and the parser,
// against a fixed clock (5 March 2026, one hour east of universal time).
#include "core/date_time.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// Two-digit years are resolved around this year and zone offsets against oneHourEast, so changing
// either moves the expected values of the parser tests.
DateTime fixedNow() {
    DateTime now;
    now.set(3, 5, 2026);
    now.setTime(14, 7, 9);
    return now;
}
// The offset is in minutes, positive to the east; the format letter b prints it as +0100.
int32_t oneHourEast() {
    return 60;
}

// The clock is shared state outside the fixture, so it is set before each test and replaced with
// nulls afterwards, or the fixed time would outlast the test.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { setClock({fixedNow, oneHourEast}); }
    void TearDown() override { setClock({nullptr, nullptr}); }
};

// Does not check the date, so tests can also build impossible ones such as 30 February and ask
// isValid about them.
Date dateOf(int32_t month, int32_t day, int32_t year) {
    Date d;
    d.set(month, day, year);
    return d;
}

DateTime at(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t second) {
    DateTime t;
    t.set(month, day, year);
    t.setTime(hour, minute, second);
    return t;
}

TEST_F(DateTimeTest, CalendarSwitchLeapYearsAndWeekdays) {
    // The Julian calendar ends on 4 October 1582; the next day is 15 October.
    EXPECT_EQ(dateOf(10, 15, 1582).dayCount - dateOf(10, 4, 1582).dayCount, 1);
    EXPECT_EQ(dateOf(1, 1, 2000).dayCount, 2451544);  // Julian day 2,451,545
    // Weekdays count from Sunday as 1 to Saturday as 7; 1 January 2000 was a Saturday.
    EXPECT_EQ(dateOf(1, 1, 2000).weekday, 7);
    EXPECT_EQ(dateOf(6, 22, 2026).weekday, 2);
    EXPECT_EQ(dateOf(10, 15, 1582).weekday, 6);  // a Friday

    // 1900 is divisible by 100 but not by 400, so it has no leap day. 1500 has one because it lies
    // before the switch, where every fourth year is a leap year.
    EXPECT_FALSE(dateOf(2, 29, 1900).isValid());
    EXPECT_TRUE(dateOf(2, 29, 2000).isValid());
    EXPECT_TRUE(dateOf(2, 29, 1500).isValid());
    EXPECT_FALSE(dateOf(2, 29, 2026).isValid());
    EXPECT_TRUE(dateOf(2, 29, -1).isValid());  // 1 BC is a Julian leap year
    EXPECT_FALSE(dateOf(4, 31, 2026).isValid());
    EXPECT_FALSE(dateOf(13, 1, 2026).isValid());
    EXPECT_FALSE(dateOf(1, 1, Date::kUnsetYear).isValid());
    EXPECT_FALSE(Date().isValid());
}

TEST_F(DateTimeTest, DayCountRoundTripsAcrossEras) {
    // 800 days from these starts cross the 1582 switch, the end of February 1900 without a leap
    // day, and 29 February 2000.
    for (const Date& start : {dateOf(1, 1, 1), dateOf(12, 25, 1300), dateOf(10, 1, 1582), dateOf(2, 20, 1900),
                              dateOf(12, 20, 1999)}) {
        Date d = start;
        for (int i = 0; i < 800; ++i) {
            Date back;
            back.setDayCount(d.dayCount);
            ASSERT_EQ(back.format("m/d/yy"), d.format("m/d/yy")) << d.dayCount;
            ASSERT_TRUE(back.isValid()) << d.dayCount;
            ASSERT_EQ(back.weekday, d.weekday);
            // The next day by count is the next calendar day.
            Date next;
            next.setDayCount(d.dayCount + 1);
            Date expected = next;
            // set works the count out again from month, day and year, so this checks the opposite
            // direction to setDayCount.
            expected.set(next.month, next.day, next.year);
            ASSERT_EQ(expected.dayCount, d.dayCount + 1) << next.format("m/d/yy").c_str();
            d = next;
        }
    }
    // Count 0 stands for no date and gives zero fields instead of a calendar day.
    Date none;
    none.setDayCount(0);
    EXPECT_EQ(none.month, 0);
    EXPECT_EQ(none.year, 0);
}

TEST_F(DateTimeTest, FormatLetters) {
    const DateTime afternoon = at(3, 5, 2026, 14, 7, 9);
    EXPECT_EQ(afternoon.format("d-M-yy h:ii:ssap"), "5-Mar-2026 2:07:09p");
    // Hour 0 prints as 12 on the 12-hour clock.
    EXPECT_EQ(at(3, 5, 2026, 0, 30, 0).format("d-M-yy h:ii:ssap"), "5-Mar-2026 12:30:00a");
    EXPECT_EQ(at(6, 22, 2026, 9, 0, 0).format("MM D, yy"), "June 22nd, 2026");
    EXPECT_EQ(at(6, 12, 2026, 9, 0, 0).format("MM D, yy"), "June 12th, 2026");
    // Null and the empty string both select the default format.
    EXPECT_EQ(afternoon.format(nullptr), "3/5/26 2:07:09p");
    EXPECT_EQ(afternoon.format(""), "3/5/26 2:07:09p");
    // A doubled w pads the weekday number, so Thursday is 5 and then 05; a single y keeps two
    // digits of the year.
    EXPECT_EQ(afternoon.format("dd.mm.y HH:ii AP W WW w ww"), "05.03.26 14:07 p.m. Thu Thursday 5 05");
    EXPECT_EQ(at(3, 5, 2026, 9, 7, 9).format("hh AP"), "09 a.m.");
    EXPECT_EQ(afternoon.format("b"), "+0100");
    // A lone a or A is copied; Q is a letter of date formats only.
    EXPECT_EQ(afternoon.format("Aa Q"), "Aa Q");
    // A plain date has no time, so the time letters H and i are copied as they stand.
    EXPECT_EQ(dateOf(11, 30, 2026).format("Q mm/dd/yy H:i"), "Q4 11/30/2026 H:i");
    EXPECT_EQ(dateOf(3, 5, 2026).format(nullptr), "3/5/26");
    EXPECT_EQ(dateOf(3, 5, 805).format("yy y"), "0805 05");

    for (int32_t day : {1, 2, 3, 4, 11, 12, 13, 20, 21, 22, 23, 24, 30, 31}) {
        static const char* const kSuffix[] = {"", "st", "nd", "rd"};
        const int32_t last = day % 10;
        // Days 4 to 20 take th whatever their last digit, which covers 11, 12 and 13. Later days
        // go by the last digit: 22 gives nd, 30 gives th. The tests before the lookup keep its
        // index between 1 and 3.
        const char* suffix = (day >= 4 && day <= 20) || last == 0 || last > 3 ? "th" : kSuffix[last];
        EXPECT_EQ(dateOf(1, day, 2026).format("D"), String::formatted("%d%s", day, suffix));
    }
}

TEST_F(DateTimeTest, WordForms) {
    EXPECT_EQ(dateOf(6, 22, 2026).format("DD"), "Twenty-Second");
    EXPECT_EQ(dateOf(6, 1, 2026).format("DD"), "First");
    EXPECT_EQ(dateOf(6, 30, 2026).format("DD"), "Thirtieth");
    EXPECT_EQ(dateOf(6, 12, 2026).format("DD"), "Twelfth");
    // Y spells the last two digits of the year, with Oh before a single digit; YY spells the whole
    // year.
    EXPECT_EQ(dateOf(6, 22, 2026).format("Y"), "Twenty-Six");
    EXPECT_EQ(dateOf(6, 22, 2005).format("Y"), "Oh Five");
    EXPECT_EQ(dateOf(6, 22, 2000).format("Y"), "Oh Zero");
    EXPECT_EQ(dateOf(6, 22, 2026).format("YY"), "Two Thousand Twenty-Six");
    EXPECT_EQ(spellNumber(1999), "One Thousand Nine Hundred Ninety-Nine");
    EXPECT_EQ(spellNumber(-40), "Minus Forty");
    EXPECT_EQ(spellNumber(1000000), "One Million");
    EXPECT_EQ(spellOrdinal(100), "One Hundredth");
}

TEST_F(DateTimeTest, ArithmeticCarriesIntoLargerUnits) {
    DateTime t = at(12, 31, 2026, 23, 50, 0);
    // 23:50 plus 15 minutes passes midnight and the year's end at once; taking an hour off 00:05
    // must come back over both.
    t.addMinutes(15);
    EXPECT_EQ(t.format("m/d/yy HH:ii"), "1/1/2027 00:05");
    t.addHours(-1);
    EXPECT_EQ(t.format("m/d/yy HH:ii"), "12/31/2026 23:05");
    Date d = dateOf(2, 28, 2024);
    d.addDays(1);
    EXPECT_EQ(d.format("m/d/yy"), "2/29/2024");
    EXPECT_EQ(d.quarter(), 1);
}

TEST_F(DateTimeTest, ParsesEachDateForm) {
    struct Case {
        const char* text;
        const char* expected;  // "m/d/yy", or null when the parse fails
    };
    // A form without a day gets the first of the month. Two-digit years take the century nearest
    // to 2026: 77 is 49 years back as 1977 but 51 ahead as 2077, so 1977 wins.
    const Case cases[] = {
        {"2026-06-22", "6/22/2026"},
        {"6/22/26", "6/22/2026"},
        {"Dec 2026", "12/1/2026"},
        {"Monday, June 22nd, 2026", "6/22/2026"},
        {"22 June 2026", "6/22/2026"},
        {"22-Jun-26", "6/22/2026"},
        {"6.2026", "6/1/2026"},
        {"1/2/76", "1/2/2076"},  // a tie between 1976 and 2076 goes to the later century
        {"1/2/77", "1/2/1977"},
        {"february 3, 1999", "2/3/1999"},
        {"2/30/2026", nullptr},
        {"hello", nullptr},
        {"12 34", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        Date d;
        // parse returns the position where it stopped, or -1 on failure, when the day count must
        // stay 0.
        const int32_t end = d.parse(c.text);
        if (!c.expected) {
            EXPECT_EQ(end, -1) << c.text;
            EXPECT_EQ(d.dayCount, 0) << c.text;
            continue;
        }
        EXPECT_GT(end, 0) << c.text;
        EXPECT_EQ(d.format("m/d/yy"), c.expected) << c.text;
    }
    Date d;
    // The result 9 is one past the eight characters of the date, so the blank is consumed and the
    // time is left for the caller.
    EXPECT_EQ(d.parse("Dec 2026 10:00"), 9);
    EXPECT_EQ(d.format("m/d/yy"), "12/1/2026");
    // With true as second argument the day comes first, so 3/4 is 3 April.
    d.parse("3/4/2026", true);
    EXPECT_EQ(d.format("m/d/yy"), "4/3/2026");
}

TEST_F(DateTimeTest, ParsesDateTimesWithTimesAndZones) {
    struct Case {
        const char* text;
        const char* expected;  // "m/d/yy HH:ii:ss"
    };
    // A zone in the text converts the time to the clock's zone. 23:30:15 -0100 is 00:30:15
    // universal time on the next day, and 01:30:15 one hour east.
    const Case cases[] = {
        {"Monday, June 22nd, 2026 3:15pm", "6/22/2026 15:15:00"},
        {"6/22/26 10:00 +0000", "6/22/2026 11:00:00"},
        {"6/22/26 10:00 +0100", "6/22/2026 10:00:00"},
        {"6/22/26 23:30:15 -0100", "6/23/2026 01:30:15"},
        {"6/22/26, 12:05 a.m.", "6/22/2026 00:05:00"},
        {"6/22/26 12:05 PM", "6/22/2026 12:05:00"},
        {"2026-06-22 7:08 :09 A", "6/22/2026 07:08:09"},
    };
    for (const Case& c : cases) {
        DateTime t;
        EXPECT_TRUE(t.parse(c.text)) << c.text;
        EXPECT_STREQ(t.format("m/d/yy HH:ii:ss").c_str(), c.expected) << c.text;
    }
    DateTime t;
    EXPECT_TRUE(t.parse("6/22/26 25:00"));  // the date stands, the time does not
    EXPECT_TRUE(t.Date::isValid());
    // Hour -1 marks a missing time.
    EXPECT_EQ(t.hour, -1);
    // The same object is used again: a text with only a time succeeds but must clear the date left
    // by the previous parse.
    EXPECT_TRUE(t.parse("  9:41"));
    EXPECT_FALSE(t.Date::isValid());
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 41);
    EXPECT_FALSE(t.parse("nothing here"));
}

TEST_F(DateTimeTest, Comparisons) {
    EXPECT_EQ(dateOf(1, 1, 2000).compare(dateOf(1, 2, 2000)), -1);
    EXPECT_EQ(dateOf(1, 2, 2000).compare(dateOf(1, 1, 2000)), 1);
    EXPECT_EQ(Date().compare(dateOf(1, 1, 2000)), -1);
    // An unset date and an impossible one compare as equal, and an unset one sorts before a real
    // date.
    EXPECT_EQ(Date().compare(dateOf(2, 30, 2000)), 0);

    DateTime noTime;
    noTime.set(1, 1, 2000);
    // A missing time counts as midnight, so it equals 00:00:00 and comes before 00:00:01.
    EXPECT_EQ(noTime.compare(at(1, 1, 2000, 0, 0, 0)), 0);
    EXPECT_EQ(noTime.compare(at(1, 1, 2000, 0, 0, 1)), -1);
    EXPECT_EQ(at(1, 1, 2000, 0, 0, 1).compare(noTime), 1);
    EXPECT_EQ(at(1, 1, 2000, 10, 5, 0).compare(at(1, 1, 2000, 10, 4, 59)), 1);
    EXPECT_EQ(at(1, 1, 2000, 23, 0, 0).compare(at(1, 2, 2000, 0, 0, 0)), -1);
    // The last argument decides whether the time counts; without it, 23:00 and 01:00 on one day
    // are equal.
    EXPECT_EQ(compareDates(at(1, 1, 2000, 23, 0, 0), at(1, 1, 2000, 1, 0, 0), false), 0);
    EXPECT_EQ(compareDates(at(1, 1, 2000, 23, 0, 0), at(1, 1, 2000, 1, 0, 0), true), 1);
}

}  // namespace
}  // namespace halvorn
