// The exact decimal digits of a double rounded to a number of fraction digits: what "%.Nf"
// prints, without printf and without the C runtime's floating-point conversion.
#pragma once

#include <cstddef>

namespace halvorn {

struct FixedDigits {
    enum Kind { Finite, Infinite, NotANumber };
    // A double has at most 309 integer digits (one more after a rounding carry) and its fraction
    // ends within 1074 digits; further fraction digits are zeros the caller writes itself.
    static constexpr size_t kIntegerRoom = 311;
    static constexpr size_t kFractionRoom = 1080;

    Kind kind = Finite;
    bool negative = false;  // the sign bit; never set for a NaN, which prints without a sign
    char digits[kIntegerRoom + kFractionRoom];  // the integer digits, then the fraction digits
    size_t integerLength = 0;                   // at least 1 ("0")
    size_t fractionLength = 0;                  // min(precision, kFractionRoom); the rest are zeros
};

// Rounds half to even on the exact binary value, as the C runtimes do in their default rounding
// mode, so 0.125 at two digits is "0.12" and 0.35 (stored as 0.34999...) at one is "0.3".
void fixedDigits(double value, size_t precision, FixedDigits& out);

}  // namespace halvorn
