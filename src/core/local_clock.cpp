// The local clock and time zone: the C library's answers until the Windows side installs its own.
#include "core/date_time.h"

#include <ctime>

namespace halvorn {
namespace {

DateTime libraryNow() {
    const std::time_t t = std::time(nullptr);
    const std::tm* local = std::localtime(&t);
    DateTime now;
    if (!local) return now;
    // tm counts months from 0 and years from 1900, so July 2026 arrives as 6 and 126.
    now.set(local->tm_mon + 1, local->tm_mday, local->tm_year + 1900);
    now.setTime(local->tm_hour, local->tm_min, local->tm_sec);
    return now;
}

int32_t libraryUtcOffset() {
    const std::time_t t = std::time(nullptr);
    std::tm local = *std::localtime(&t);
    std::tm universal = *std::gmtime(&t);
    // mktime reads both as local time; an equal daylight flag keeps the hour shift out of the
    // difference, so two hours ahead of UTC gives 120.
    universal.tm_isdst = local.tm_isdst;
    return static_cast<int32_t>(std::difftime(std::mktime(&local), std::mktime(&universal)) / 60);
}

LocalClock g_clock = {libraryNow, libraryUtcOffset};

}  // namespace

// A null member falls back to the library function, so g_clock never holds null and the calls
// below need no check.
void setClock(const LocalClock& clock) {
    g_clock.now = clock.now ? clock.now : libraryNow;
    g_clock.utcOffsetMinutes = clock.utcOffsetMinutes ? clock.utcOffsetMinutes : libraryUtcOffset;
}

int32_t utcOffsetMinutes() {
    return g_clock.utcOffsetMinutes();
}

DateTime DateTime::now() {
    return g_clock.now();
}

}  // namespace halvorn
