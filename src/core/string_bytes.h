// Byte tests shared by the files that implement String (string*.cpp); not for other callers.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/string.h"

namespace halvorn::string_bytes {

inline size_t cLength(const char* text) {
    return text ? std::strlen(text) : 0;
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool sameByte(char a, char b, bool noCase) {
    return a == b || (noCase && asciiLower(a) == asciiLower(b));
}

inline bool inSet(char c, const char* set, size_t setLength, bool noCase) {
    for (size_t i = 0; i < setLength; ++i)
        if (sameByte(c, set[i], noCase)) return true;
    return false;
}

}  // namespace halvorn::string_bytes
