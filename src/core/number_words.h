// English number words, as the word forms of the date format letters use them.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn {

String spellNumber(int64_t value);   // "Two Thousand Twenty-Six"
String spellOrdinal(int64_t value);  // "Twenty-Second"

}  // namespace halvorn
