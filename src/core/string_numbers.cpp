// Numbers and String: printf-style formatting, numbers written as text, text read as numbers or
// truth values, and the counter at the end of a text.
#include "core/string.h"

#include <cstdarg>
#include <string>
#include <string_view>

#include "core/string_bytes.h"
#include "core/text_format.h"

namespace halvorn {

using string_bytes::isDigit;

namespace {

constexpr int32_t kFormatLimit = 65536;

// Formats into a string no longer than the scratch limit; longer results are cut.
std::string vformat(const char* fmt, va_list args) {
    if (!fmt) return {};
    va_list copy;
    va_copy(copy, args);
    const int needed = formatText(nullptr, 0, fmt, copy);
    va_end(copy);
    if (needed <= 0) return {};
    const size_t n = needed < kFormatLimit ? static_cast<size_t>(needed) : kFormatLimit - 1;
    std::string out(n + 1, '\0');
    formatText(out.data(), n + 1, fmt, args);
    out.resize(n);
    return out;
}

std::string decimal(uint64_t magnitude, bool negative, size_t minDigits) {
    char buffer[32];
    char* p = buffer + sizeof buffer;
    size_t digits = 0;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    std::string out = negative ? "-" : "";
    if (digits < minDigits) out.append(minDigits - digits, '0');
    out.append(p, digits);
    return out;
}

std::string signedDecimal(int64_t value, size_t minDigits = 1) {
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return decimal(magnitude, negative, minDigits);
}

}  // namespace

String& String::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    s_.swap(text);
    return *this;
}

String& String::appendFormat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = vformat(fmt, args);
    va_end(args);
    s_ += text;
    return *this;
}

String String::formatted(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    String out(vformat(fmt, args));
    va_end(args);
    return out;
}

String String::fromInt(int32_t value) {
    return String(signedDecimal(value));
}

String String::fromInt64(int64_t value) {
    return String(signedDecimal(value));
}

String String::fromHex64(uint64_t value, int minDigits) {
    char buffer[17];
    char* p = buffer + sizeof buffer;
    int digits = 0;
    do {
        *--p = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
        ++digits;
    } while (value != 0);
    String out;
    if (digits < minDigits) out.s_.append(static_cast<size_t>(minDigits - digits), '0');
    out.s_.append(p, static_cast<size_t>(digits));
    return out;
}

String String::fromDouble(double value, int precision) {
    if (value == 0) value = 0;  // negative zero prints as zero
    String out;
    if (precision >= 0) {
        out.format("%.*f", precision, value);
    } else {
        out.format("%.6f", value);
        if (out.find('.') >= 0) {
            out.removeTrailingRun('0');
            out.removeTrailing('.');
        }
    }
    // A tiny negative value rounds to a zero that should not keep its sign.
    if (out.startsWith("-") && out.findNotAny("-0.") < 0) out.removeFirst(1);
    return out;
}

String String::fromSize(int64_t bytes) {
    const double kib = 1024.0;
    if (bytes < 1024) return String(signedDecimal(bytes) + " bytes");
    const auto value = static_cast<double>(bytes);
    if (bytes < (int64_t{1} << 20)) return formatted("%.2f KB", value / kib);
    if (bytes < (int64_t{1} << 30)) return formatted("%.2f MB", value / (kib * kib));
    if (bytes < (int64_t{1} << 40)) return formatted("%.2f GB", value / (kib * kib * kib));
    return formatted("%.2f TB", value / (kib * kib * kib * kib));
}

namespace {

// Reads a whole number as `toInt` and its relatives do; digits wrap around at the width of
// uint64 (callers narrow). `found` tells whether any digit was read.
uint64_t parseWhole(std::string_view s, size_t& i, uint32_t options, bool& found) {
    uint64_t value = 0;
    found = false;
    while (i < s.size()) {
        const char c = s[i];
        if (isDigit(c)) {
            value = value * 10 + static_cast<uint64_t>(c - '0');
            found = true;
            ++i;
        } else if (c == ',' && (options & String::ParseThousandsSeparators) && found && i + 1 < s.size() &&
                   isDigit(s[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    return value;
}

void skipSpace(std::string_view s, size_t& i) {
    while (i < s.size() && isAsciiSpace(s[i])) ++i;
}

bool readSign(std::string_view s, size_t& i, uint32_t options, bool allowSpaceAfterSign) {
    if ((options & String::ParseNoSign) || i >= s.size() || (s[i] != '+' && s[i] != '-')) return false;
    const bool negative = s[i] == '-';
    ++i;
    if (allowSpaceAfterSign && (options & String::ParseSpaceAfterSign))
        while (i < s.size() && s[i] == ' ') ++i;
    return negative;
}

void finishNumber(std::string_view s, size_t& i, uint32_t options) {
    if (options & String::ParseSkipTrailingSpace) skipSpace(s, i);
    if ((options & String::ParseConsumeComma) && i < s.size() && s[i] == ',') ++i;
}

// The shared integer reader; returns false when no digit was found.
bool parseInteger(std::string_view s, int32_t& pos, uint32_t options, uint64_t& value) {
    size_t i = pos > 0 ? static_cast<size_t>(pos) : 0;
    if (options & String::ParseSkipLeadingSpace) skipSpace(s, i);
    const bool negative = readSign(s, i, options, false);
    bool found = false;
    value = parseWhole(s, i, options, found);
    if (!found) return false;
    if (negative) value = 0 - value;
    finishNumber(s, i, options);
    pos = static_cast<int32_t>(i);
    return true;
}

}  // namespace

int32_t String::toIntAt(int32_t& pos, uint32_t options) const {
    uint64_t value = 0;
    if (!parseInteger(s_, pos, options, value)) return (options & ParseMinIfNoDigits) ? INT32_MIN : 0;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

int64_t String::toInt64At(int32_t& pos, uint32_t options) const {
    uint64_t value = 0;
    if (!parseInteger(s_, pos, options, value)) return (options & ParseMinIfNoDigits) ? INT32_MIN : 0;
    return static_cast<int64_t>(value);
}

double String::toDoubleAt(int32_t& pos, uint32_t options) const {
    const std::string_view s = s_;
    size_t i = pos > 0 ? static_cast<size_t>(pos) : 0;
    if (options & ParseSkipLeadingSpace) skipSpace(s, i);
    const bool negative = readSign(s, i, options, true);
    double value = 0;
    bool found = false;
    while (i < s.size()) {
        const char c = s[i];
        if (isDigit(c)) {
            value = value * 10 + (c - '0');
            found = true;
            ++i;
        } else if (c == ',' && (options & ParseThousandsSeparators) && found && i + 1 < s.size() &&
                   isDigit(s[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    if (i < s.size() && s[i] == '.') {
        size_t j = i + 1;
        double scale = 0.1;
        bool fraction = false;
        while (j < s.size() && isDigit(s[j])) {
            value += (s[j] - '0') * scale;
            scale /= 10;
            fraction = true;
            ++j;
        }
        if (found || fraction) {
            found = true;
            i = j;
        }
    }
    if (!found) return (options & ParseMinIfNoDigits) ? -1.7e308 : 0.0;
    finishNumber(s, i, options);
    pos = static_cast<int32_t>(i);
    return negative ? -value : value;
}

int32_t String::toInt(uint32_t options) const {
    int32_t pos = 0;
    return toIntAt(pos, options);
}

int64_t String::toInt64(uint32_t options) const {
    int32_t pos = 0;
    return toInt64At(pos, options);
}

double String::toDouble(uint32_t options) const {
    int32_t pos = 0;
    return toDoubleAt(pos, options);
}

int32_t String::toIntFromFirstNumber() const {
    int32_t pos = findAny("0123456789+-.");
    if (pos < 0) return 0;
    return toIntAt(pos, 0);
}

bool String::toBool() const {
    String text(*this);
    text.trim();
    if (text.empty() || text == "0") return false;
    for (const char* no : {"n", "no", "f", "false"})
        if (text.compareNoCase(no) == 0) return false;
    return true;
}

String& String::incrementTrailingNumber(int32_t step, int32_t appendValue, bool isUnsigned) {
    if (!s_.empty() && isDigit(s_.back())) {
        size_t begin = s_.size();
        while (begin > 0 && isDigit(s_[begin - 1])) --begin;
        const size_t digits = s_.size() - begin;
        bool negative = false;
        if (!isUnsigned && begin > 0 && s_[begin - 1] == '-') {
            negative = true;
            --begin;
        }
        uint64_t magnitude = 0;
        for (size_t i = s_.size() - digits; i < s_.size(); ++i)
            magnitude = magnitude * 10 + static_cast<uint64_t>(s_[i] - '0');
        const int64_t value = static_cast<int64_t>((negative ? 0 - magnitude : magnitude) +
                                                   static_cast<uint64_t>(int64_t{step}));
        s_.replace(begin, std::string::npos, signedDecimal(value, digits));
    } else if (appendValue != INT32_MIN) {
        s_ += signedDecimal(appendValue);
    }
    return *this;
}

}  // namespace halvorn
