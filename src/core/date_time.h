// Calendar dates and times of day: a day count with the Julian-Gregorian switch of October 1582,
// the compact format letters, the parser of date and time texts, comparisons and the local clock.
// Also brings in the English number words the format letters spell with.
#pragma once

#include <cstdint>

#include "core/number_words.h"
#include "core/string.h"

namespace halvorn {

struct DateTime;

struct Date {
    static constexpr int32_t kUnsetYear = INT32_MIN;

    // Not an aggregate, so a braced list of numbers never passes for a date.
    Date() = default;

    int32_t dayCount = 0;  // the astronomical Julian day number minus 1; 0 means no date
    int32_t month = 0;
    int32_t day = 0;
    int32_t year = 0;     // no year 0: 1 BC is -1
    int32_t weekday = 0;  // 1 Sunday .. 7 Saturday

    void set(int32_t m, int32_t d, int32_t y);
    void setDayCount(int32_t count);
    void clear() { *this = Date(); }
    static Date today();

    void addDays(int32_t n);
    bool isValid() const;
    int32_t quarter() const { return (month - 1) / 3 + 1; }
    // -1, 0 or 1; an invalid date is smaller than any valid one.
    int compare(const Date& other) const;

    // A null or empty format gives "m/d/y".
    String format(const char* fmt = nullptr) const;
    // Returns the index where parsing stopped, or -1 with the date cleared.
    int32_t parse(const String& text, bool dayFirst = false);
};

struct DateTime : Date {
    DateTime() = default;
    int32_t hour = -1;  // -1 in hour, minute and second: no time
    int32_t minute = -1;
    int32_t second = -1;

    void setTime(int32_t h, int32_t m, int32_t s) {
        hour = h;
        minute = m;
        second = s;
    }
    void clearTime() { setTime(-1, -1, -1); }
    static DateTime now();

    void addHours(int32_t n);
    void addMinutes(int32_t n);
    bool timeIsValid() const;
    bool isValid() const { return Date::isValid() && timeIsValid(); }
    int compare(const DateTime& other) const;

    // A null or empty format gives "m/d/y h:ii:ssap".
    String format(const char* fmt = nullptr) const;
    // A date, then a time, then an optional zone (+hhmm / -hhmm) that moves the time to local
    // time; a text without a date is read as a time alone. False when neither was found.
    bool parse(const String& text);
};

int compareDates(const DateTime& a, const DateTime& b, bool withTime);

// The local clock and time zone. The portable default reads the C library; the Windows side
// installs the system's own answers (see setClock).
struct LocalClock {
    DateTime (*now)();
    // Minutes to add to universal time to get local time.
    int32_t (*utcOffsetMinutes)();
};
void setClock(const LocalClock& clock);
int32_t utcOffsetMinutes();

const char* monthName(int32_t month);      // "January" .. "December", "" outside
const char* weekdayName(int32_t weekday);  // "Sunday" .. "Saturday", "" outside

}  // namespace halvorn
