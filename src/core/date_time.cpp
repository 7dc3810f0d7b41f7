// Calendar arithmetic: day counts across the Julian-Gregorian switch, validity, adding days, hours
// and minutes, comparisons, and the month and weekday names.
#include "core/date_time.h"

#include <utility>

#include "core/date_names.h"

namespace halvorn {
namespace {

using date_names::kMonths;
using date_names::kWeekdays;

// Keeps a date in two forms, the month, day and year and a running day count, so that adding and
// comparing work on one integer. Date::set goes from the fields to the count and setDayCount back;
// both also derive the weekday. Minutes carry into hours, and hours into days through addDays. set
// does not check its numbers, so isValid, which rests on the month lengths and leap rule here, is
// asked afterwards.
bool isLeapYear(int32_t year) {
    if (year < 1582) {
        // The Julian rule; with no year 0, the leap years before our era are -1, -5, ...
        const int32_t y = year < 0 ? year + 1 : year;
        return y % 4 == 0;
    }
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t monthLength(int32_t month, int32_t year) {
    static const int32_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kLengths[month - 1];
}

int32_t truncated(double value) {
    return static_cast<int32_t>(value);
}

// Floor division, so negative minutes and hours carry into the previous day.
int32_t floorDiv(int32_t a, int32_t b) {
    // / cuts toward zero: -20 / 60 is 0 with a rest of -20, and the differing signs take off 1 to
    // give -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

const char* monthName(int32_t month) {
    return month >= 1 && month <= 12 ? kMonths[month - 1] : "";
}

const char* weekdayName(int32_t weekday) {
    return weekday >= 1 && weekday <= 7 ? kWeekdays[weekday - 1] : "";
}

// --- Date ---

void Date::set(int32_t m, int32_t d, int32_t y) {
    month = m;
    day = d;
    year = y;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year. 1 January 2000 gives 730134 + 428 + 1 + 1720981 = 2451544,
    // and (2451544 + 2) % 7 + 1 = 7, a Saturday.
    int32_t adjustedYear = m > 2 ? y : y - 1;
    const int32_t adjustedMonth = m > 2 ? m : m + 12;
    // With no year 0, -1 is counted as 0 and the years before it move up likewise.
    if (y < 0) ++adjustedYear;
    int32_t k = 1720994;
    if (adjustedYear * 10000LL + adjustedMonth * 100 + d >= 15821015LL)
        k = 1720996 - adjustedYear / 100 + adjustedYear / 400;
    dayCount = truncated(365.25 * adjustedYear) + truncated(30.6001 * (adjustedMonth + 1)) + d + k;
    weekday = (dayCount + 2) % 7 + 1;
}

void Date::setDayCount(int32_t count) {
    if (count == 0) {
        clear();
        return;
    }
    const int32_t j = count + 1;
    int32_t a = j;
    if (j >= 2299161) {
        const int32_t alpha = truncated((j - 1867216.25) / 36524.25);
        a = j + 1 + alpha - truncated(alpha / 4.0);
    }
    const int32_t b = a <= 1721423 ? a + 1158 : a + 1524;
    const int32_t c = truncated((b - 122.1) / 365.25);
    const int32_t d = truncated(365.25 * c);
    const int32_t e = truncated((b - d) / 30.6001);
    dayCount = count;
    day = b - d - truncated(30.6001 * e);
    // e runs from 4 for March to 15 for February; 14 and 15 belong to the next year, hence the 1
    // added below. Count 2451544 gives e = 14 and c = 6715, so January 2000.
    month = e < 14 ? e - 1 : e - 13;
    year = c - 4716 + (month < 3 ? 1 : 0);
    weekday = (count + 2) % 7 + 1;
}

Date Date::today() {
    const DateTime now = DateTime::now();
    Date date;
    date.set(now.month, now.day, now.year);
    return date;
}

void Date::addDays(int32_t n) {
    // Month ends and the 1582 gap are settled by the count: 4 October 1582 plus 1 is 15 October.
    setDayCount(dayCount + n);
}

bool Date::isValid() const {
    return month >= 1 && month <= 12 && weekday >= 1 && weekday <= 7 && year != kUnsetYear && day >= 1 &&
           day <= monthLength(month, year);
}

int Date::compare(const Date& other) const {
    const bool valid = isValid();
    const bool otherValid = other.isValid();
    // Two invalid dates are equal, which lets DateTime::compare go on to the times.
    if (!valid || !otherValid) return valid == otherValid ? 0 : (valid ? 1 : -1);
    return dayCount < other.dayCount ? -1 : (dayCount > other.dayCount ? 1 : 0);
}

// --- DateTime ---

void DateTime::addMinutes(int32_t n) {
    const int32_t total = minute + n;
    // For 0:10 minus 30 the total is -20: the minute becomes 40 and addHours(-1) leads to 23:40 of
    // the day before.
    minute = total - floorDiv(total, 60) * 60;
    addHours(floorDiv(total, 60));
}

void DateTime::addHours(int32_t n) {
    const int32_t total = hour + n;
    hour = total - floorDiv(total, 24) * 24;
    const int32_t days = floorDiv(total, 24);
    // A time without a date has no day to carry into.
    if (days != 0 && Date::isValid()) addDays(days);
}

bool DateTime::timeIsValid() const {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

int DateTime::compare(const DateTime& other) const {
    const int byDate = Date::compare(other);
    if (byDate != 0) return byDate;
    const bool valid = timeIsValid();
    const bool otherValid = other.timeIsValid();
    auto isMidnight = [](const DateTime& t) { return t.hour == 0 && t.minute == 0 && t.second == 0; };
    if (!valid || !otherValid) {
        if (valid == otherValid) return 0;
        // A missing time stands level with midnight.
        if (valid) return isMidnight(*this) ? 0 : 1;
        return isMidnight(other) ? 0 : -1;
    }
    for (auto [a, b] :
         {std::pair{hour, other.hour}, std::pair{minute, other.minute}, std::pair{second, other.second}})
        if (a != b) return a < b ? -1 : 1;
    return 0;
}

int compareDates(const DateTime& a, const DateTime& b, bool withTime) {
    // DateTime::compare hides the one of Date, so the base is named to leave the time out.
    return withTime ? a.compare(b) : a.Date::compare(b);
}

}  // namespace halvorn
