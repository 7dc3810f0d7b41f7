// The English month and weekday names, shared by the calendar and the date parser; other callers
// use monthName and weekdayName.
#pragma once

namespace halvorn::date_names {

inline constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
inline constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};

}  // namespace halvorn::date_names
