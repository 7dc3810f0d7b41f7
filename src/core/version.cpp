#include "core/version.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvorn {
namespace {

struct ParsedVersion {
    std::vector<int64_t> numbers;
    int letter = 0;
};

// Digit runs become numbers and the last letter is kept; a point before any number reads as 0 so
// that ".5" is "0.5". Everything else is a separator.
ParsedVersion parseVersion(const char* text) {
    ParsedVersion version;
    if (!text) return version;
    for (const char* p = text; *p;) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            uint32_t value = 0;  // wraps like every decimal reader here
            while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<uint32_t>(*p++ - '0');
            version.numbers.push_back(static_cast<int32_t>(value));
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            version.letter = static_cast<unsigned char>(c);
        } else if (c == '.' && version.numbers.empty()) {
            version.numbers.push_back(0);
        }
        ++p;
    }
    return version;
}

int clampToInt(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int>(value);
}

}  // namespace

int compareVersions(const char* a, const char* b) {
    const ParsedVersion left = parseVersion(a);
    const ParsedVersion right = parseVersion(b);
    for (size_t i = 0;; ++i) {
        const bool leftEnded = i >= left.numbers.size();
        const bool rightEnded = i >= right.numbers.size();
        if (leftEnded && rightEnded) return left.letter - right.letter;
        if (rightEnded) return 1;
        if (leftEnded) return -1;
        if (left.numbers[i] != right.numbers[i]) return clampToInt(left.numbers[i] - right.numbers[i]);
    }
}

}  // namespace halvorn
