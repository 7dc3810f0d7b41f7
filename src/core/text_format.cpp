// printf-style formatting of our own: integers, texts, characters, pointers and fixed-point
// numbers written exactly as the C99 printf writes them.
#include "core/text_format.h"

#include <cstdint>
#include <cstring>

#include "core/fixed_digits.h"

namespace halvorn {
namespace {

enum Flag : unsigned {
    LeftAlign = 1,     // '-'
    PlusSign = 2,      // '+'
    SpaceSign = 4,     // ' '
    Alternate = 8,     // '#'
    ZeroPad = 16,      // '0'
    HasPrecision = 32  // a '.' was given
};

// Collects the output: writes what fits and counts everything.
class Sink {
public:
    Sink(char* out, size_t size) : out_(out), size_(size) {}

    void put(char c) {
        if (length_ + 1 < size_) out_[length_] = c;
        ++length_;
    }
    void put(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i) put(text[i]);
    }
    void repeat(char c, size_t n) {
        for (size_t i = 0; i < n; ++i) put(c);
    }
    int finish() {
        if (size_ != 0) out_[length_ < size_ ? length_ : size_ - 1] = '\0';
        return length_ > INT32_MAX ? INT32_MAX : static_cast<int>(length_);
    }

private:
    char* out_;
    size_t size_;
    size_t length_ = 0;
};

struct Spec {
    unsigned flags = 0;
    size_t width = 0;
    size_t precision = 0;
};

// A field: the sign or prefix, then zeros, then the body, padded to the width as the flags say.
// `zeros` are the leading zeros the precision asks for; the '0' flag adds more up to the width.
void emitField(Sink& sink, const Spec& spec, const char* prefix, size_t zeros, const char* body,
               size_t bodyLength, bool zeroFlagApplies) {
    const size_t prefixLength = std::strlen(prefix);
    size_t length = prefixLength + zeros + bodyLength;
    size_t pad = spec.width > length ? spec.width - length : 0;
    if (spec.flags & LeftAlign) {
        sink.put(prefix, prefixLength);
        sink.repeat('0', zeros);
        sink.put(body, bodyLength);
        sink.repeat(' ', pad);
        return;
    }
    if (zeroFlagApplies && (spec.flags & ZeroPad)) {
        zeros += pad;
        pad = 0;
    }
    sink.repeat(' ', pad);
    sink.put(prefix, prefixLength);
    sink.repeat('0', zeros);
    sink.put(body, bodyLength);
}

const char* signPrefix(bool negative, unsigned flags) {
    if (negative) return "-";
    if (flags & PlusSign) return "+";
    if (flags & SpaceSign) return " ";
    return "";
}

void emitInteger(Sink& sink, const Spec& spec, uint64_t magnitude, bool negative, char conversion) {
    const bool isSigned = conversion == 'd' || conversion == 'i';
    const unsigned base = conversion == 'o'                                               ? 8
                          : (conversion == 'x' || conversion == 'X' || conversion == 'p') ? 16
                                                                                          : 10;
    const char* letters = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    for (uint64_t v = magnitude; v != 0; v /= base) *--p = letters[v % base];
    size_t count = static_cast<size_t>(end - p);
    const size_t minDigits = (spec.flags & HasPrecision) ? spec.precision : 1;
    size_t zeros = minDigits > count ? minDigits - count : 0;
    const char* prefix = isSigned ? signPrefix(negative, spec.flags) : "";
    if (spec.flags & Alternate) {
        // "%#o" makes the first digit a zero; "%#x" marks a value other than zero with 0x.
        if (base == 8 && zeros == 0 && (count == 0 || *p != '0')) zeros = 1;
        if (base == 16 && magnitude != 0) prefix = conversion == 'X' ? "0X" : "0x";
    }
    emitField(sink, spec, prefix, zeros, p, count, !(spec.flags & HasPrecision));
}

// "%f" and "%F": the digits come exact from fixedDigits; here they get sign, point and padding.
void emitFixed(Sink& sink, const Spec& spec, double value, char conversion) {
    const size_t precision = (spec.flags & HasPrecision) ? spec.precision : 6;
    FixedDigits fixed;
    fixedDigits(value, precision, fixed);
    const char* prefix = signPrefix(fixed.negative, spec.flags);
    if (fixed.kind != FixedDigits::Finite) {
        const bool upper = conversion == 'F';
        const char* word =
            fixed.kind == FixedDigits::NotANumber ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        emitField(sink, spec, prefix, 0, word, 3, false);
        return;
    }
    const bool point = precision > 0 || (spec.flags & Alternate);
    const size_t bodyLength = fixed.integerLength + (point ? 1 : 0) + precision;
    const size_t prefixLength = std::strlen(prefix);
    const size_t pad = spec.width > prefixLength + bodyLength ? spec.width - prefixLength - bodyLength : 0;
    const bool zeroFill = (spec.flags & ZeroPad) && !(spec.flags & LeftAlign);
    if (!(spec.flags & LeftAlign) && !zeroFill) sink.repeat(' ', pad);
    sink.put(prefix, prefixLength);
    if (zeroFill) sink.repeat('0', pad);
    sink.put(fixed.digits, fixed.integerLength);
    if (point) sink.put('.');
    sink.put(fixed.digits + fixed.integerLength, fixed.fractionLength);
    sink.repeat('0', precision - fixed.fractionLength);
    if (spec.flags & LeftAlign) sink.repeat(' ', pad);
}

void emitText(Sink& sink, const Spec& spec, const char* text) {
    if (!text) text = "(null)";
    size_t length = 0;
    const size_t limit = (spec.flags & HasPrecision) ? spec.precision : SIZE_MAX;
    while (length < limit && text[length] != '\0') ++length;
    emitField(sink, spec, "", 0, text, length, false);
}

// The va_list in a struct, so helpers can take it by pointer on every ABI.
struct Arguments {
    va_list list;
};

enum class Length { Default, Char, Short, Long, LongLong, Size, Max, Difference };

void integerArgument(Arguments& args, Length length, bool isSigned, uint64_t& magnitude, bool& negative) {
    int64_t s = 0;
    uint64_t u = 0;
    switch (length) {
        case Length::Default:
        case Length::Char:
        case Length::Short:
            if (isSigned) {
                s = va_arg(args.list, int);
                if (length == Length::Char) s = static_cast<signed char>(s);
                if (length == Length::Short) s = static_cast<short>(s);
            } else {
                u = va_arg(args.list, unsigned);
                if (length == Length::Char) u = static_cast<unsigned char>(u);
                if (length == Length::Short) u = static_cast<unsigned short>(u);
            }
            break;
        case Length::Long:
            if (isSigned)
                s = va_arg(args.list, long);
            else
                u = va_arg(args.list, unsigned long);
            break;
        case Length::LongLong:
            if (isSigned)
                s = va_arg(args.list, long long);
            else
                u = va_arg(args.list, unsigned long long);
            break;
        case Length::Size:
        case Length::Difference:
            // size_t and ptrdiff_t are each other's partners on every target we build.
            if (isSigned)
                s = va_arg(args.list, ptrdiff_t);
            else
                u = va_arg(args.list, size_t);
            break;
        case Length::Max:
            if (isSigned)
                s = va_arg(args.list, intmax_t);
            else
                u = va_arg(args.list, uintmax_t);
            break;
    }
    negative = isSigned && s < 0;
    magnitude = !isSigned ? u : negative ? 0 - static_cast<uint64_t>(s) : static_cast<uint64_t>(s);
}

size_t readNumber(const char*& p) {
    size_t n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 1000000) n = n * 10 + static_cast<size_t>(*p - '0');
        ++p;
    }
    return n;
}

Length readLength(const char*& p) {
    switch (*p) {
        case 'h':
            ++p;
            if (*p == 'h') return ++p, Length::Char;
            return Length::Short;
        case 'l':
            ++p;
            if (*p == 'l') return ++p, Length::LongLong;
            return Length::Long;
        case 'z':
            return ++p, Length::Size;
        case 'j':
            return ++p, Length::Max;
        case 't':
            return ++p, Length::Difference;
        default:
            return Length::Default;
    }
}

}  // namespace

int formatText(char* out, size_t size, const char* fmt, va_list list) {
    Sink sink(out, size);
    Arguments args;
    va_copy(args.list, list);
    for (const char* p = fmt; *p != '\0';) {
        if (*p != '%') {
            sink.put(*p++);
            continue;
        }
        const char* start = p++;
        Spec spec;
        for (;; ++p) {
            if (*p == '-')
                spec.flags |= LeftAlign;
            else if (*p == '+')
                spec.flags |= PlusSign;
            else if (*p == ' ')
                spec.flags |= SpaceSign;
            else if (*p == '#')
                spec.flags |= Alternate;
            else if (*p == '0')
                spec.flags |= ZeroPad;
            else
                break;
        }
        if (*p == '*') {
            ++p;
            const int width = va_arg(args.list, int);
            // A negative width from the arguments means '-' and its magnitude.
            if (width < 0) spec.flags |= LeftAlign;
            spec.width = width < 0 ? 0 - static_cast<size_t>(width) : static_cast<size_t>(width);
        } else {
            spec.width = readNumber(p);
        }
        if (*p == '.') {
            ++p;
            spec.flags |= HasPrecision;
            if (*p == '*') {
                ++p;
                const int precision = va_arg(args.list, int);
                // A negative precision from the arguments counts as none.
                if (precision < 0)
                    spec.flags &= ~HasPrecision;
                else
                    spec.precision = static_cast<size_t>(precision);
            } else {
                spec.precision = readNumber(p);
            }
        }
        const Length length = readLength(p);
        const char conversion = *p;
        if (conversion != '\0') ++p;
        switch (conversion) {
            case 'd':
            case 'i':
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                uint64_t magnitude;
                bool negative;
                integerArgument(args, length, conversion == 'd' || conversion == 'i', magnitude, negative);
                emitInteger(sink, spec, magnitude, negative, conversion);
                break;
            }
            case 'p': {
                // As the Windows runtime writes a pointer: lower-case digits, "0x" only with '#', and
                // all the pointer's digits unless a width, a precision or '#' is given.
                const void* pointer = va_arg(args.list, const void*);
                if (spec.width == 0 && !(spec.flags & (HasPrecision | Alternate))) {
                    spec.flags |= HasPrecision;
                    spec.precision = 2 * sizeof pointer;
                }
                emitInteger(sink, spec, reinterpret_cast<uintptr_t>(pointer), false, 'p');
                break;
            }
            case 'c': {
                const char c = static_cast<char>(va_arg(args.list, int));
                emitField(sink, spec, "", 0, &c, 1, false);
                break;
            }
            case 's':
                emitText(sink, spec, va_arg(args.list, const char*));
                break;
            case 'f':
            case 'F':
                emitFixed(sink, spec, va_arg(args.list, double), conversion);
                break;
            case '%':
                sink.put('%');
                break;
            default:
                sink.put(start, static_cast<size_t>(p - start));
                break;
        }
    }
    va_end(args.list);
    return sink.finish();
}

int formatInto(char* out, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int length = formatText(out, size, fmt, args);
    va_end(args);
    return length;
}

}  // namespace halvorn
