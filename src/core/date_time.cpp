// Dates and times: day counts, formats, parsing, comparisons and the English number words.
#include "core/date_time.h"

#include <cmath>
#include <ctime>
#include <utility>

namespace halvorn {
namespace {

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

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
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

DateTime libraryNow() {
    const std::time_t t = std::time(nullptr);
    const std::tm* local = std::localtime(&t);
    DateTime now;
    if (!local) return now;
    now.set(local->tm_mon + 1, local->tm_mday, local->tm_year + 1900);
    now.setTime(local->tm_hour, local->tm_min, local->tm_sec);
    return now;
}

int32_t libraryUtcOffset() {
    const std::time_t t = std::time(nullptr);
    std::tm local = *std::localtime(&t);
    std::tm universal = *std::gmtime(&t);
    universal.tm_isdst = local.tm_isdst;
    return static_cast<int32_t>(std::difftime(std::mktime(&local), std::mktime(&universal)) / 60);
}

LocalClock g_clock = {libraryNow, libraryUtcOffset};

// --- number words ---

const char* const kOnes[] = {"Zero",     "One",     "Two",     "Three",     "Four",     "Five",    "Six",
                             "Seven",    "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen",
                             "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char* const kTens[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                             "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

void appendWord(String& out, const char* word) {
    if (!out.empty()) out.appendChar(' ');
    out.append(word);
}

void spellBelowThousand(String& out, uint32_t n) {
    if (n >= 100) {
        appendWord(out, kOnes[n / 100]);
        out.append(" Hundred");
        n %= 100;
        if (n == 0) return;
    }
    if (n < 20) {
        appendWord(out, kOnes[n]);
        return;
    }
    appendWord(out, kTens[n / 10]);
    if (n % 10) out.appendChar('-').append(kOnes[n % 10]);
}

// The ordinal of the last word of a spelled number: "Two" -> "Second", "Twenty" -> "Twentieth".
void makeOrdinal(String& words) {
    static const struct {
        const char* cardinal;
        const char* ordinal;
    } kIrregular[] = {{"One", "First"},    {"Two", "Second"}, {"Three", "Third"},   {"Five", "Fifth"},
                      {"Eight", "Eighth"}, {"Nine", "Ninth"}, {"Twelve", "Twelfth"}};
    int32_t start = words.length();
    while (start > 0 && words[start - 1] != ' ' && words[start - 1] != '-') --start;
    const String last = words.substr(start);
    for (const auto& entry : kIrregular) {
        if (last == entry.cardinal) {
            words.truncateAt(start).append(entry.ordinal);
            return;
        }
    }
    if (last.endsWith("y")) {
        words.removeLast(1).append("ieth");
        return;
    }
    words.append("th");
}

// --- formatting ---

void appendNumber(String& out, int32_t value, bool twoDigits) {
    out.appendFormat(twoDigits ? "%02d" : "%d", value);
}

const char* ordinalSuffix(int32_t day) {
    if (day >= 4 && day <= 20) return "th";
    switch (day % 10) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
    }
}

// Formats `date` (and `time` when not null). Returns through `out`.
String formatDateTime(const Date& date, const DateTime* time, const char* fmt) {
    String out;
    const char* p = fmt;
    while (*p) {
        const char c = *p;
        const bool doubled = p[1] == c;
        const int32_t width = doubled ? 2 : 1;
        switch (c) {
            case 'd':
                appendNumber(out, date.day, doubled);
                p += width;
                continue;
            case 'D':
                if (doubled) {
                    out.append(spellOrdinal(date.day));
                } else {
                    appendNumber(out, date.day, false);
                    out.append(ordinalSuffix(date.day));
                }
                p += width;
                continue;
            case 'm':
                appendNumber(out, date.month, doubled);
                p += width;
                continue;
            case 'M': {
                const char* name = monthName(date.month);
                out.append(name, doubled ? String::kToEnd : 3);
                p += width;
                continue;
            }
            case 'y':
                if (doubled)
                    out.appendFormat("%04d", date.year);
                else
                    appendNumber(out, std::abs(date.year) % 100, true);
                p += width;
                continue;
            case 'Y':
                if (doubled) {
                    out.append(spellNumber(date.year));
                } else {
                    const int32_t lastTwo = std::abs(date.year) % 100;
                    if (lastTwo < 10) out.append("Oh ");
                    out.append(spellNumber(lastTwo));
                }
                p += width;
                continue;
            case 'w':
                appendNumber(out, date.weekday, doubled);
                p += width;
                continue;
            case 'W': {
                const char* name = weekdayName(date.weekday);
                out.append(name, doubled ? String::kToEnd : 3);
                p += width;
                continue;
            }
            default:
                break;
        }
        if (!time) {
            if (c == 'Q') {
                out.appendChar('Q');
                appendNumber(out, date.quarter(), false);
                ++p;
                continue;
            }
        } else {
            switch (c) {
                case 'h': {
                    int32_t hour = time->hour % 12;
                    if (hour == 0) hour = 12;
                    appendNumber(out, hour, doubled);
                    p += width;
                    continue;
                }
                case 'H':
                    appendNumber(out, time->hour, doubled);
                    p += width;
                    continue;
                case 'i':
                    appendNumber(out, time->minute, doubled);
                    p += width;
                    continue;
                case 's':
                    appendNumber(out, time->second, doubled);
                    p += width;
                    continue;
                case 'a':
                case 'A':
                    if (p[1] == 'p' || p[1] == 'P') {
                        const bool afternoon = time->hour >= 12;
                        if (c == 'a')
                            out.appendChar(afternoon ? 'p' : 'a');
                        else
                            out.append(afternoon ? "p.m." : "a.m.");
                        p += 2;
                        continue;
                    }
                    break;
                case 'b': {
                    const int32_t offset = utcOffsetMinutes();
                    const int32_t magnitude = offset < 0 ? -offset : offset;
                    out.appendFormat("%c%02d%02d", offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
                    ++p;
                    continue;
                }
                default:
                    break;
            }
        }
        out.appendChar(c);
        ++p;
    }
    return out;
}

// --- parsing ---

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
    if (!separator) return nullptr;
    int32_t second = 0;
    if (!readNumber(p, second)) return nullptr;
    if (isDateSeparator(*p)) {
        ++p;
        int32_t third = 0;
        if (!readNumber(p, third)) return nullptr;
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

const char* monthName(int32_t month) {
    return month >= 1 && month <= 12 ? kMonths[month - 1] : "";
}

const char* weekdayName(int32_t weekday) {
    return weekday >= 1 && weekday <= 7 ? kWeekdays[weekday - 1] : "";
}

void setClock(const LocalClock& clock) {
    g_clock.now = clock.now ? clock.now : libraryNow;
    g_clock.utcOffsetMinutes = clock.utcOffsetMinutes ? clock.utcOffsetMinutes : libraryUtcOffset;
}

int32_t utcOffsetMinutes() {
    return g_clock.utcOffsetMinutes();
}

String spellNumber(int64_t value) {
    if (value == 0) return String("Zero");
    String out;
    uint64_t n = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (value < 0) out.append("Minus");
    static const char* const kScales[] = {"Quintillion", "Quadrillion", "Trillion",
                                          "Billion",     "Million",     "Thousand"};
    uint64_t scale = 1000000000000000000ull;
    for (const char* name : kScales) {
        if (n >= scale) {
            spellBelowThousand(out, static_cast<uint32_t>(n / scale));
            appendWord(out, name);
            n %= scale;
        }
        scale /= 1000;
    }
    if (n > 0) spellBelowThousand(out, static_cast<uint32_t>(n));
    return out;
}

String spellOrdinal(int64_t value) {
    String words = spellNumber(value);
    makeOrdinal(words);
    return words;
}

// --- Date ---

void Date::set(int32_t m, int32_t d, int32_t y) {
    month = m;
    day = d;
    year = y;
    int32_t adjustedYear = m > 2 ? y : y - 1;
    const int32_t adjustedMonth = m > 2 ? m : m + 12;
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
    setDayCount(dayCount + n);
}

bool Date::isValid() const {
    return month >= 1 && month <= 12 && weekday >= 1 && weekday <= 7 && year != kUnsetYear && day >= 1 &&
           day <= monthLength(month, year);
}

int Date::compare(const Date& other) const {
    const bool valid = isValid();
    const bool otherValid = other.isValid();
    if (!valid || !otherValid) return valid == otherValid ? 0 : (valid ? 1 : -1);
    return dayCount < other.dayCount ? -1 : (dayCount > other.dayCount ? 1 : 0);
}

String Date::format(const char* fmt) const {
    return formatDateTime(*this, nullptr, fmt && *fmt ? fmt : "m/d/y");
}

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

// --- DateTime ---

DateTime DateTime::now() {
    return g_clock.now();
}

void DateTime::addMinutes(int32_t n) {
    const int32_t total = minute + n;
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

String DateTime::format(const char* fmt) const {
    return formatDateTime(*this, this, fmt && *fmt ? fmt : "m/d/y h:ii:ssap");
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
        addMinutes(utcOffsetMinutes() - (*p == '-' ? -zone : zone));
    }
    return true;
}

int compareDates(const DateTime& a, const DateTime& b, bool withTime) {
    return withTime ? a.compare(b) : a.Date::compare(b);
}

}  // namespace halvorn
