// Reading dates and times from text: month names or numbers in either order, two-digit years,
// 12-hour markers and a time zone.
#include "core/date_time.h"

#include <cmath>

#include "core/date_names.h"

namespace halvorn {
namespace {

using date_names::kMonths;
using date_names::kWeekdays;

// Reads free text with two small grammars, parseDate and parseTime, that step a pointer through a
// zero-ended string and return where they stopped, or null. Date::parse uses the first alone;
// DateTime::parse starts the time where the date ended, or at the beginning when there was no
// date, and then applies a zone. parseDate settles only which number is which: windowYear then
// completes a short year, and Date::set followed by isValid decides whether the day exists.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigitChar(char c) {
    return c >= '0' && c <= '9';
}

void skipSpace(const char*& p) {
    while (isAsciiSpace(*p)) ++p;
}

// Matches a full name or its first three letters, ignoring case; the match must not run on into
// further letters. Returns the 1-based index in `names`, 0 when none.
int32_t matchName(const char*& p, const char* const* names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const String name(names[i]);
        // Marc matches neither length, since after Mar comes another letter. p moves only on a
        // match, so a failed try with the weekdays leaves the word for the months.
        for (int32_t length : {name.length(), int32_t{3}}) {
            int32_t k = 0;
            while (k < length && asciiLower(p[k]) == asciiLower(name[k])) ++k;
            if (k == length && !isLetter(p[k])) {
                p += length;
                return i + 1;
            }
        }
    }
    return 0;
}

// Reads an unsigned number; false (and `p` unchanged) when no digit is there.
bool readNumber(const char*& p, int32_t& value) {
    if (!isDigitChar(*p)) return false;
    int64_t n = 0;
    while (isDigitChar(*p)) {
        // Digits are dropped, but still stepped over, once n has nine of them, so n stays within
        // int32_t: 12345678901 reads as 123456789.
        if (n < 100000000) n = n * 10 + (*p - '0');
        ++p;
    }
    value = static_cast<int32_t>(n);
    return true;
}

bool isDateSeparator(char c) {
    return c == '/' || c == '.' || c == '-';
}

// A year from 0 to 100 goes to the century that brings it closest to the current year.
int32_t windowYear(int32_t year) {
    if (year < 0 || year > 100) return year;
    const int32_t current = DateTime::now().year;
    const int32_t century = current - current % 100;
    // Three centuries compete, and <= lets a tie go to the later one. With 2024 as the current
    // year, 99 becomes 1999 (25 away against 75) and 74, 50 away both ways, becomes 2074.
    int32_t best = century - 100 + year;
    for (int32_t candidate : {century + year, century + 100 + year}) {
        const int32_t distance = std::abs(candidate - current);
        const int32_t bestDistance = std::abs(best - current);
        if (distance <= bestDistance) best = candidate;
    }
    return best;
}

// The date grammar; returns the end of what it used, or nullptr.
const char* parseDate(const char* p, bool dayFirst, int32_t& month, int32_t& day, int32_t& year) {
    skipSpace(p);
    if (isLetter(*p)) {
        if (matchName(p, kWeekdays, 7)) {
            if (*p == ',') ++p;
            skipSpace(p);
        }
    }
    if (isLetter(*p)) {
        month = matchName(p, kMonths, 12);
        if (!month) return nullptr;
        skipSpace(p);
        if (*p == '.' || *p == '-') ++p;
        skipSpace(p);
        int32_t first = 0;
        if (!readNumber(p, first)) return nullptr;
        for (const char* suffix : {"st", "nd", "rd", "th"}) {
            if (asciiLower(p[0]) == suffix[0] && asciiLower(p[1]) == suffix[1] && !isLetter(p[2])) {
                p += 2;
                break;
            }
        }
        if (*p == ',') ++p;
        skipSpace(p);
        // The second number may be the hour of a time. In March 2024 10:30 the colon after 10
        // shows it, so 2024 is the year, the day is 1, and the position before 10 is returned for
        // parseTime.
        const char* beforeSecond = p;
        int32_t second = 0;
        if (!readNumber(p, second) || second <= 0 || *p == ':') {
            year = first;
            day = 1;
            return beforeSecond;
        }
        day = first;
        year = second;
        return p;
    }
    int32_t first = 0;
    if (!readNumber(p, first)) return nullptr;
    skipSpace(p);
    bool separator = false;
    if (isDateSeparator(*p)) {
        separator = true;
        ++p;
    }
    skipSpace(p);
    if (isLetter(*p)) {
        month = matchName(p, kMonths, 12);
        if (!month) return nullptr;
        day = first;
        if (isDateSeparator(*p)) ++p;
        skipSpace(p);
        if (!readNumber(p, year)) return nullptr;
        return p;
    }
    // Two numbers need a separator, which keeps 10:30 from passing as a date; before a month name,
    // as in 5 March 2024, it may be missing.
    if (!separator) return nullptr;
    int32_t second = 0;
    if (!readNumber(p, second)) return nullptr;
    if (isDateSeparator(*p)) {
        ++p;
        int32_t third = 0;
        if (!readNumber(p, third)) return nullptr;
        // 2024-03-05 is read year first whatever dayFirst says; 5/3/2024 is 5 March with it and 3
        // May without.
        if (first > 1000 && third < 32) {
            year = first;
            month = second;
            day = third;
        } else {
            month = dayFirst ? second : first;
            day = dayFirst ? first : second;
            year = third;
        }
        return p;
    }
    month = first;
    day = 1;
    year = second;
    return p;
}

// The time grammar; returns the end of what it used, or nullptr.
const char* parseTime(const char* p, int32_t& hour, int32_t& minute, int32_t& second) {
    skipSpace(p);
    if (!readNumber(p, hour) || *p != ':') return nullptr;
    ++p;
    if (!readNumber(p, minute)) return nullptr;
    second = 0;
    const char* q = p;
    skipSpace(q);
    if (*q == ':') {
        ++q;
        if (!readNumber(q, second)) return nullptr;
        p = q;
    }
    q = p;
    skipSpace(q);
    const char marker = asciiLower(*q);
    if (marker == 'a' || marker == 'p') {
        const char* r = q + 1;
        if (*r == '.') ++r;
        if (asciiLower(*r) == 'm') {
            ++r;
            if (*r == '.') ++r;
        }
        // A letter here means a longer word and no marker, so p stays before it. For a real
        // marker, 12 a becomes 0, 12 p stays 12 and 1 p becomes 13.
        if (!isLetter(*r)) {
            if (marker == 'a' && hour == 12) hour = 0;
            if (marker == 'p' && hour < 12) hour += 12;
            p = r;
        }
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return nullptr;
    return p;
}

}  // namespace

int32_t Date::parse(const String& text, bool dayFirst) {
    int32_t m = 0, d = 0, y = 0;
    const char* end = parseDate(text.c_str(), dayFirst, m, d, y);
    if (end) {
        set(m, d, windowYear(y));
        if (Date::isValid()) return static_cast<int32_t>(end - text.c_str());
    }
    clear();
    return -1;
}

bool DateTime::parse(const String& text) {
    const char* start = text.c_str();
    int32_t m = 0, d = 0, y = 0;
    const char* p = parseDate(start, false, m, d, y);
    bool haveDate = false;
    if (p) {
        set(m, d, windowYear(y));
        haveDate = Date::isValid();
    }
    if (!haveDate) {
        Date::clear();
        // p may be null or past a date that does not exist, so the time is tried from the start of
        // the text.
        p = start;
    } else if (*p == ',' || *p == ':') {
        ++p;
    }
    int32_t h = 0, mi = 0, s = 0;
    const char* afterTime = parseTime(p, h, mi, s);
    if (!afterTime) {
        clearTime();
        return haveDate;
    }
    setTime(h, mi, s);
    p = afterTime;
    skipSpace(p);
    if ((*p == '+' || *p == '-') && isDigitChar(p[1]) && isDigitChar(p[2]) && isDigitChar(p[3]) &&
        isDigitChar(p[4])) {
        const int32_t zone = ((p[1] - '0') * 10 + (p[2] - '0')) * 60 + (p[3] - '0') * 10 + (p[4] - '0');
        // setTime must come first, as the minutes carry into the hour and the date. 10:30 -0330
        // with a local offset of 60 adds 60 + 210 = 270 minutes and gives 15:00.
        addMinutes(utcOffsetMinutes() - (*p == '-' ? -zone : zone));
    }
    return true;
}

}  // namespace halvorn
