// The exact decimal digits of a double: the binary value is expanded in 32-bit limbs, the
// integer part by division, the fraction by multiplication, then rounded on the exact rest.
#include "core/fixed_digits.h"

#include <cstdint>
#include <cstring>

namespace halvorn {
namespace {

// An unsigned number of 32-bit limbs, least significant first, large enough for the integer part
// of any double (1024 bits) and for its fraction (1074 bits).
struct Limbs {
    static constexpr int kCount = 36;
    uint32_t limb[kCount] = {};
    int used = 0;

    bool zero() const {
        for (int i = 0; i < used; ++i)
            if (limb[i] != 0) return false;
        return true;
    }
    // Multiplies by `factor` and returns what overflows the top limb.
    uint32_t multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (int i = 0; i < used; ++i) {
            const uint64_t v = uint64_t{limb[i]} * factor + carry;
            limb[i] = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
        return static_cast<uint32_t>(carry);
    }
    // Divides by `divisor` and returns the remainder.
    uint32_t divide(uint32_t divisor) {
        uint64_t rest = 0;
        for (int i = used - 1; i >= 0; --i) {
            const uint64_t v = (rest << 32) | limb[i];
            limb[i] = static_cast<uint32_t>(v / divisor);
            rest = v % divisor;
        }
        while (used > 0 && limb[used - 1] == 0) --used;
        return static_cast<uint32_t>(rest);
    }
    // Sets the value to bits << shift (shift >= 0, the result within kCount limbs).
    void setShifted(uint64_t bits, int shift) {
        const int word = shift / 32;
        const int bit = shift % 32;
        // The 64 bits cover at most three limbs once shifted within a limb.
        const uint64_t low = bits << bit;
        limb[word] = static_cast<uint32_t>(low);
        limb[word + 1] = static_cast<uint32_t>(low >> 32);
        limb[word + 2] = bit == 0 ? 0 : static_cast<uint32_t>(bits >> (64 - bit));
        used = word + 3;
        while (used > 0 && limb[used - 1] == 0) --used;
    }
};

}  // namespace

void fixedDigits(double value, size_t precision, FixedDigits& out) {
    uint64_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    const int exponentField = static_cast<int>((raw >> 52) & 0x7FF);
    const uint64_t fraction = raw & ((uint64_t{1} << 52) - 1);
    out.kind = exponentField != 0x7FF ? FixedDigits::Finite
               : fraction == 0        ? FixedDigits::Infinite
                                      : FixedDigits::NotANumber;
    out.negative = (raw >> 63) != 0 && out.kind != FixedDigits::NotANumber;
    out.integerLength = 0;
    out.fractionLength = 0;
    if (out.kind != FixedDigits::Finite) return;

    // value = mantissa * 2^exponent
    const uint64_t mantissa = exponentField == 0 ? fraction : fraction | (uint64_t{1} << 52);
    const int exponent = (exponentField == 0 ? 1 : exponentField) - 1075;
    Limbs whole;
    Limbs part;  // the fraction, scaled so that 1.0 is 2^(32 * part.used)
    if (exponent >= 0) {
        whole.setShifted(mantissa, exponent);
    } else {
        const int fractionBits = -exponent;
        if (fractionBits < 64) whole.setShifted(mantissa >> fractionBits, 0);
        const uint64_t below = fractionBits < 64 ? mantissa & ((uint64_t{1} << fractionBits) - 1) : mantissa;
        const int limbsNeeded = (fractionBits + 31) / 32;
        part.setShifted(below, limbsNeeded * 32 - fractionBits);
        part.used = limbsNeeded;
    }

    // The integer digits come least significant first, nine at a time; digits[0] stays free for
    // a carry of the rounding.
    char reversed[FixedDigits::kIntegerRoom + 8];
    size_t count = 0;
    do {
        uint32_t chunk = whole.divide(1000000000);
        for (int i = 0; i < 9; ++i, chunk /= 10) reversed[count++] = static_cast<char>('0' + chunk % 10);
    } while (whole.used > 0);
    while (count > 1 && reversed[count - 1] == '0') --count;
    char* digits = out.digits;
    digits[0] = '0';
    for (size_t i = 0; i < count; ++i) digits[1 + i] = reversed[count - 1 - i];

    const size_t stored = precision < FixedDigits::kFractionRoom ? precision : FixedDigits::kFractionRoom;
    char* fractionDigits = digits + 1 + count;
    for (size_t i = 0; i < stored; ++i) fractionDigits[i] = static_cast<char>('0' + part.multiply(10));

    // Round on the rest: above a half up, a half to even. Past the stored digits nothing is left.
    if (part.multiply(2) != 0) {
        const char last = fractionDigits[static_cast<ptrdiff_t>(stored) - 1];
        if (!part.zero() || (last - '0') % 2 != 0) {
            char* d = fractionDigits + stored - 1;
            while (*d == '9') *d-- = '0';
            ++*d;
        }
    }
    // Without a carry the free digit goes.
    const bool carried = digits[0] != '0';
    if (!carried) std::memmove(digits, digits + 1, count + stored);
    out.integerLength = count + (carried ? 1 : 0);
    out.fractionLength = stored;
}

}  // namespace halvorn
