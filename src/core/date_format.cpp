// The format letters of dates and times: numbers, names, spelled forms, quarter, 12/24 hours and
// the time zone.
#include "core/date_time.h"

#include <cmath>

namespace halvorn {
namespace {

// Writes a date, or a date with its time, by walking a format string letter by letter. Both format
// methods end in formatDateTime: Date::format passes no time, DateTime::format passes itself as
// date and as time. The date letters are tried first, then either the quarter or the time letters,
// and a character that none of them claims is copied as it stands.
void appendNumber(String& out, int32_t value, bool twoDigits) {
    out.appendFormat(twoDigits ? "%02d" : "%d", value);
}

// 4 to 20 are settled before the last digit is looked at, so 11, 12 and 13 get th, while 21 goes
// on to 21 % 10 = 1 and st.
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
        // p[1] is at worst the closing zero, which never equals c. Only pairs count: ddd on the
        // 5th is dd and then d, giving 055.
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
                // Unlike d or m, the single letter is the padded two-digit form and the pair the
                // full year: 2005 gives 05 for y and 2005 for yy.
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
        // Q is a quarter only when there is no time; with one it is copied as text, just as h or s
        // is without a time.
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
                    // Hours 0 and 12 both leave 0 and show as 12; 13 shows as 1.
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
                    // a or A marks the half of the day only with p or P behind it; otherwise it
                    // stays text. The case of the first letter picks p or p.m.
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
                    // The sign is taken off first, as / and % would each keep it: -210 becomes
                    // 210, then 3 and 30, printed -0330.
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

}  // namespace

String Date::format(const char* fmt) const {
    return formatDateTime(*this, nullptr, fmt && *fmt ? fmt : "m/d/y");
}

String DateTime::format(const char* fmt) const {
    // For 5 March 2024, 14:07:09 the default gives 3/5/24 2:07:09p.
    return formatDateTime(*this, this, fmt && *fmt ? fmt : "m/d/y h:ii:ssap");
}

}  // namespace halvorn
