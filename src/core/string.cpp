#include "core/string.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/checksum.h"
#include "core/fatal.h"
#include "core/memory.h"
#include "core/stream.h"

namespace halvorn {
namespace {

constexpr int32_t kFormatLimit = 65536;

size_t textLength(const char* text, int32_t n) {
    if (!text || n <= 0) return 0;
    if (n == String::kToEnd) return std::strlen(text);
    return static_cast<size_t>(n);
}

size_t cLength(const char* text) {
    return text ? std::strlen(text) : 0;
}

bool isWordChar(unsigned char c, bool highBytesAreWord) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           (highBytesAreWord && c > 127);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool sameByte(char a, char b, bool noCase) {
    return a == b || (noCase && asciiLower(a) == asciiLower(b));
}

bool inSet(char c, const char* set, size_t setLength, bool noCase) {
    for (size_t i = 0; i < setLength; ++i)
        if (sameByte(c, set[i], noCase)) return true;
    return false;
}

// Formats into a string no longer than the scratch limit; longer results are cut.
std::string vformat(const char* fmt, va_list args) {
    if (!fmt) return {};
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (needed <= 0) return {};
    const size_t n = needed < kFormatLimit ? static_cast<size_t>(needed) : kFormatLimit - 1;
    std::string out(n + 1, '\0');
    std::vsnprintf(out.data(), n + 1, fmt, args);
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

// Where the quoted stretch that opens at `pos` ends (the closing quote), or -1 when it is open.
int32_t closingQuote(std::string_view s, int32_t pos) {
    for (int32_t i = pos + 1; i < static_cast<int32_t>(s.size()); ++i)
        if (s[static_cast<size_t>(i)] == '"') return i;
    return -1;
}

int32_t openingQuoteBackwards(std::string_view s, int32_t pos) {
    for (int32_t i = pos - 1; i >= 0; --i)
        if (s[static_cast<size_t>(i)] == '"') return i;
    return -1;
}

bool matchesAt(std::string_view s, int32_t pos, const char* text, size_t textLen, uint32_t options) {
    if (pos < 0 || static_cast<size_t>(pos) + textLen > s.size()) return false;
    const bool noCase = (options & String::TextNoCase) != 0;
    const bool question = (options & String::TextQuestionWildcard) != 0;
    for (size_t i = 0; i < textLen; ++i) {
        if (question && text[i] == '?') continue;
        if (!sameByte(s[static_cast<size_t>(pos) + i], text[i], noCase)) return false;
    }
    return true;
}

bool wholeWordAt(std::string_view s, int32_t pos, int32_t end, uint32_t options) {
    const bool high = (options & String::TextHighBytesAreWord) != 0;
    if (pos > 0 && isWordChar(static_cast<unsigned char>(s[static_cast<size_t>(pos) - 1]), high))
        return false;
    if (end < static_cast<int32_t>(s.size()) &&
        isWordChar(static_cast<unsigned char>(s[static_cast<size_t>(end)]), high))
        return false;
    return true;
}

// The core of findText: the start of the first match and its length.
int32_t searchText(std::string_view s, const char* text, size_t textLen, int32_t start, uint32_t options,
                   int32_t* matchLength) {
    const int32_t length = static_cast<int32_t>(s.size());
    if (textLen == 0 || textLen > static_cast<size_t>(length)) return -1;
    const bool anyOf = (options & String::TextAnyOf) != 0;
    const bool skipQuoted = (options & String::TextSkipQuoted) != 0;
    const bool wholeWord = (options & String::TextWholeWord) != 0;
    const int32_t width = anyOf ? 1 : static_cast<int32_t>(textLen);
    *matchLength = width;
    auto matches = [&](int32_t pos) {
        if (anyOf)
            return inSet(s[static_cast<size_t>(pos)], text, textLen, (options & String::TextNoCase) != 0);
        return matchesAt(s, pos, text, textLen, options);
    };
    if (options & String::TextBackwards) {
        int32_t pos = start < length - 1 ? start : length - 1;
        if (pos > length - width) pos = length - width;
        while (pos >= 0) {
            if (matches(pos) && (!wholeWord || wholeWordAt(s, pos, pos + width, options))) return pos;
            if (skipQuoted && s[static_cast<size_t>(pos)] == '"') {
                pos = openingQuoteBackwards(s, pos);
                if (pos < 0) return -1;
            }
            --pos;
        }
        return -1;
    }
    for (int32_t pos = start > 0 ? start : 0; pos <= length - width; ++pos) {
        if (matches(pos) && (!wholeWord || wholeWordAt(s, pos, pos + width, options))) return pos;
        if (skipQuoted && s[static_cast<size_t>(pos)] == '"') {
            pos = closingQuote(s, pos);
            if (pos < 0) return -1;
        }
    }
    return -1;
}

// A find text with * wildcards: the pieces between single stars (a doubled star is one literal *).
struct StarPattern {
    std::vector<std::string> pieces;  // pieces.size() == stars + 1
};

StarPattern parseStarPattern(const char* text) {
    StarPattern pattern;
    pattern.pieces.emplace_back();
    for (const char* p = text; *p; ++p) {
        if (*p == '*') {
            if (p[1] == '*') {
                pattern.pieces.back() += '*';
                ++p;
            } else {
                pattern.pieces.emplace_back();
            }
        } else {
            pattern.pieces.back() += *p;
        }
    }
    return pattern;
}

// Matches a star pattern at a position; the end of the match or -1. Stars take the shortest run,
// except a trailing star, which runs to the end of the text.
int32_t matchStarAt(std::string_view s, int32_t pos, const StarPattern& pattern, uint32_t options) {
    const std::string& first = pattern.pieces.front();
    if (!matchesAt(s, pos, first.data(), first.size(), options)) return -1;
    int32_t end = pos + static_cast<int32_t>(first.size());
    const uint32_t pieceOptions = options & (String::TextNoCase | String::TextQuestionWildcard);
    for (size_t i = 1; i < pattern.pieces.size(); ++i) {
        const std::string& piece = pattern.pieces[i];
        if (piece.empty()) {
            if (i + 1 == pattern.pieces.size()) end = static_cast<int32_t>(s.size());
            continue;
        }
        int32_t ignored = 0;
        const int32_t found = searchText(s, piece.data(), piece.size(), end, pieceOptions, &ignored);
        if (found < 0) return -1;
        end = found + static_cast<int32_t>(piece.size());
    }
    return end;
}

}  // namespace

String::String(const char* text) {
    assign(text);
}

String::String(const char* text, int32_t n) {
    assign(text, n);
}

String::String(std::string_view text) : s_(text) {}

String& String::operator=(const char* text) {
    return assign(text);
}

char& String::at(int32_t i) {
    HALVORN_CHECK(i >= 0 && i < length());
    return s_[static_cast<size_t>(i)];
}

void String::resize(int32_t n) {
    if (n <= 0) {
        clear();
        return;
    }
    try {
        s_.resize(static_cast<size_t>(n), '\0');
    } catch (const std::length_error&) {
        outOfMemory(static_cast<size_t>(n) + 1);
    }
}

bool String::tryResize(int32_t n) {
    if (n <= 0) {
        clear();
        return true;
    }
    NoOutOfMemoryHandlerScope scope;
    try {
        s_.resize(static_cast<size_t>(n), '\0');
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

String& String::assign(const char* text, int32_t n) {
    return replaceRange(0, kToEnd, text, n);
}

String& String::append(const char* text, int32_t n) {
    return replaceRange(length(), 0, text, n);
}

String& String::appendChar(char c) {
    s_.push_back(c);
    return *this;
}

String& String::prependChar(char c) {
    s_.insert(s_.begin(), c);
    return *this;
}

String& String::insert(int32_t pos, const char* text, int32_t n) {
    return replaceRange(pos, 0, text, n);
}

String& String::replaceRange(int32_t pos, int32_t len, const char* text, int32_t n) {
    const int32_t total = length();
    if (pos < 0) pos = 0;
    if (pos > total) pos = total;
    if (len < 0) len = 0;
    if (len > total - pos) len = total - pos;
    const size_t count = textLength(text, n);
    const char* begin = s_.data();
    if (count > 0 && text >= begin && text < begin + s_.size()) {
        // The source lies inside this string: copy it out before the bytes move.
        const std::string copy(text, count);
        s_.replace(static_cast<size_t>(pos), static_cast<size_t>(len), copy);
    } else {
        s_.replace(static_cast<size_t>(pos), static_cast<size_t>(len), count ? text : "", count);
    }
    if (s_.empty()) clear();
    return *this;
}

String& String::removeRange(int32_t pos, int32_t len) {
    return replaceRange(pos, len, nullptr, 0);
}

String& String::truncateAt(int32_t pos) {
    return replaceRange(pos, kToEnd, nullptr, 0);
}

String& String::removeFirst(int32_t n) {
    return replaceRange(0, n, nullptr, 0);
}

String& String::removeLast(int32_t n) {
    if (n <= 0) return *this;
    return truncateAt(n >= length() ? 0 : length() - n);
}

String& String::trimLeft() {
    size_t i = 0;
    while (i < s_.size() && isAsciiSpace(s_[i])) ++i;
    if (i) removeFirst(static_cast<int32_t>(i));
    return *this;
}

String& String::trimRight() {
    size_t n = s_.size();
    while (n > 0 && isAsciiSpace(s_[n - 1])) --n;
    if (n != s_.size()) truncateAt(static_cast<int32_t>(n));
    return *this;
}

String& String::trim() {
    return trimLeft().trimRight();
}

bool String::isBlank() const {
    for (char c : s_)
        if (!isAsciiSpace(c)) return false;
    return true;
}

bool String::isDigits() const {
    for (char c : s_)
        if (!isDigit(c)) return false;
    return true;
}

bool String::removeTrailing(char c) {
    if (s_.empty() || s_.back() != c) return false;
    removeLast(1);
    return true;
}

bool String::removeLeading(char c) {
    if (s_.empty() || s_.front() != c) return false;
    removeFirst(1);
    return true;
}

String& String::removeTrailingRun(char c) {
    size_t n = s_.size();
    while (n > 0 && s_[n - 1] == c) --n;
    return truncateAt(static_cast<int32_t>(n));
}

String& String::quote() {
    s_.insert(s_.begin(), '"');
    s_.push_back('"');
    return *this;
}

bool String::unquote(char c) {
    if (s_.size() < 2 || s_.front() != c || s_.back() != c) return false;
    s_.pop_back();
    removeFirst(1);
    return true;
}

String& String::trimAndUnquote() {
    trim();
    unquote('"');
    return trim();
}

String String::takeQuotedAtom(char quoteChar, int32_t pos) {
    String atom;
    if (pos < 0 || pos >= length() || s_[static_cast<size_t>(pos)] != quoteChar) return atom;
    const size_t n = s_.size();
    size_t i = static_cast<size_t>(pos) + 1;
    for (; i < n; ++i) {
        if (s_[i] == quoteChar) {
            if (i + 1 < n && s_[i + 1] == quoteChar) {
                atom.s_ += quoteChar;
                ++i;
                continue;
            }
            ++i;  // the closing quote goes with the stretch
            break;
        }
        atom.s_ += s_[i];
    }
    removeRange(pos, static_cast<int32_t>(i) - pos);
    return atom;
}

String& String::toLower() {
    for (char& c : s_) c = asciiLower(c);
    return *this;
}

String& String::toUpper() {
    for (char& c : s_) c = asciiUpper(c);
    return *this;
}

int32_t String::replaceChar(char a, char b, bool caseSensitive) {
    int32_t count = 0;
    for (char& c : s_) {
        if (sameByte(c, a, !caseSensitive)) {
            c = b;
            ++count;
        }
    }
    return count;
}

int32_t String::removeSubstring(const char* text, int32_t count, bool caseSensitive) {
    const size_t n = cLength(text);
    if (n == 0 || count <= 0) return 0;
    const std::string needle(text, n);  // the text may point into this string
    int32_t removed = 0;
    int32_t pos = 0;
    while (removed < count) {
        pos = findText(needle.c_str(), pos, caseSensitive ? 0u : uint32_t{TextNoCase});
        if (pos < 0) break;
        removeRange(pos, static_cast<int32_t>(n));
        ++removed;
    }
    return removed;
}

int32_t String::normalizeLineBreaks() {
    int32_t changes = 0;
    std::string out;
    out.reserve(s_.size() + s_.size() / 8);
    for (size_t i = 0; i < s_.size(); ++i) {
        const char c = s_[i];
        const char next = i + 1 < s_.size() ? s_[i + 1] : '\0';
        if (c == '\r' && next == '\n') {
            out += "\r\n";
            ++i;
        } else if (c == '\n' && next == '\r') {
            out += "\r\n";
            ++i;
            ++changes;
        } else if (c == '\r' || c == '\n') {
            out += "\r\n";
            ++changes;
        } else {
            out += c;
        }
    }
    if (changes) s_.swap(out);
    return changes;
}

namespace {
int compareBytes(std::string_view s, const char* text, bool noCase) {
    if (!text) text = "";
    for (size_t i = 0;; ++i) {
        const unsigned char a = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
        unsigned char b = static_cast<unsigned char>(text[i]);
        unsigned char la = a;
        if (noCase) {
            la = static_cast<unsigned char>(asciiLower(static_cast<char>(a)));
            b = static_cast<unsigned char>(asciiLower(static_cast<char>(b)));
        }
        if (la != b) return la < b ? -1 : 1;
        if (i >= s.size()) return 0;
        if (b == 0) return 1;  // an embedded zero: this text goes on where the other ends
    }
}

bool prefixMatches(std::string_view s, const char* text, int32_t n, bool noCase) {
    size_t m = cLength(text);
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) < m) m = static_cast<size_t>(n);
    if (m == 0 || m > s.size()) return false;
    for (size_t i = 0; i < m; ++i)
        if (!sameByte(s[i], text[i], noCase)) return false;
    return true;
}

bool suffixMatches(std::string_view s, const char* text, bool noCase) {
    const size_t m = cLength(text);
    if (m > s.size()) return false;
    const size_t base = s.size() - m;
    for (size_t i = 0; i < m; ++i)
        if (!sameByte(s[base + i], text[i], noCase)) return false;
    return true;
}
}  // namespace

int String::compare(const char* text) const {
    return compareBytes(s_, text, false);
}

int String::compareNoCase(const char* text) const {
    return compareBytes(s_, text, true);
}

bool String::startsWith(const char* text, int32_t n) const {
    return prefixMatches(s_, text, n, false);
}

bool String::startsWithNoCase(const char* text, int32_t n) const {
    return prefixMatches(s_, text, n, true);
}

bool String::endsWith(const char* text) const {
    return suffixMatches(s_, text, false);
}

bool String::endsWithNoCase(const char* text) const {
    return suffixMatches(s_, text, true);
}

bool String::removePrefix(const char* text) {
    if (!startsWith(text)) return false;
    removeFirst(static_cast<int32_t>(std::strlen(text)));
    return true;
}

bool String::removePrefixNoCase(const char* text) {
    if (!startsWithNoCase(text)) return false;
    removeFirst(static_cast<int32_t>(std::strlen(text)));
    return true;
}

bool String::removeSuffix(const char* text) {
    const size_t m = cLength(text);
    if (m == 0 || !endsWith(text)) return false;
    removeLast(static_cast<int32_t>(m));
    return true;
}

bool String::removeSuffixNoCase(const char* text) {
    const size_t m = cLength(text);
    if (m == 0 || !endsWithNoCase(text)) return false;
    removeLast(static_cast<int32_t>(m));
    return true;
}

int32_t String::find(char c, int32_t start, uint32_t options) const {
    const bool noCase = (options & FindNoCase) != 0;
    const bool skipQuoted = (options & FindSkipQuoted) != 0;
    const int32_t n = length();
    for (int32_t i = start > 0 ? start : 0; i < n; ++i) {
        const char b = s_[static_cast<size_t>(i)];
        if (sameByte(b, c, noCase)) return i;
        if (skipQuoted && b == '"') {
            i = closingQuote(s_, i);
            if (i < 0) break;
        }
    }
    return (options & FindLengthIfNone) ? n : -1;
}

int32_t String::findLast(char c, int32_t start, uint32_t options) const {
    const bool noCase = (options & FindNoCase) != 0;
    const bool skipQuoted = (options & FindSkipQuoted) != 0;
    for (int32_t i = start < length() - 1 ? start : length() - 1; i >= 0; --i) {
        const char b = s_[static_cast<size_t>(i)];
        if (sameByte(b, c, noCase)) return i;
        if (skipQuoted && b == '"') {
            i = openingQuoteBackwards(s_, i);
            if (i < 0) break;
        }
    }
    return -1;
}

int32_t String::findAny(const char* set, int32_t start) const {
    const size_t m = cLength(set);
    for (int32_t i = start > 0 ? start : 0; i < length(); ++i)
        if (inSet(s_[static_cast<size_t>(i)], set, m, false)) return i;
    return -1;
}

int32_t String::findNotAny(const char* set, int32_t start) const {
    const size_t m = cLength(set);
    for (int32_t i = start > 0 ? start : 0; i < length(); ++i)
        if (!inSet(s_[static_cast<size_t>(i)], set, m, false)) return i;
    return -1;
}

int32_t String::findText(const char* text, int32_t start, uint32_t options) const {
    int32_t matchLength = 0;
    const int32_t pos = searchText(s_, text, cLength(text), start, options, &matchLength);
    if (pos >= 0 && (options & TextEndOfMatch)) return pos + matchLength;
    return pos;
}

int32_t String::findLastText(const char* text, int32_t start, bool caseSensitive) const {
    const size_t m = cLength(text);
    if (m == 0 || m > s_.size()) return -1;
    int32_t pos = start;
    if (pos > length() - static_cast<int32_t>(m)) pos = length() - static_cast<int32_t>(m);
    const uint32_t options = caseSensitive ? 0u : uint32_t{TextNoCase};
    for (; pos >= 0; --pos)
        if (matchesAt(s_, pos, text, m, options)) return pos;
    return -1;
}

bool String::contains(const char* text) const {
    return findText(text, 0, TextNoCase) >= 0;
}

int32_t String::nextLine(int32_t pos, uint32_t options) const {
    const int32_t n = length();
    const int32_t none = (options & LineLengthIfNone) ? n : -1;
    for (int32_t i = pos > 0 ? pos : 0; i < n; ++i) {
        const char c = s_[static_cast<size_t>(i)];
        if ((options & FindSkipQuoted) && c == '"') {
            i = closingQuote(s_, i);
            if (i < 0) return none;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (options & LineBreakPosition) return i;
            const char other = c == '\r' ? '\n' : '\r';
            return (i + 1 < n && s_[static_cast<size_t>(i) + 1] == other) ? i + 2 : i + 1;
        }
    }
    return none;
}

int32_t String::replaceText(const char* findWhat, const char* with, uint32_t options, int32_t start,
                            int32_t maxCount) {
    const size_t findLength = cLength(findWhat);
    if (findLength == 0 || maxCount <= 0) return 0;
    // Either text may point into this string, which changes under the replacements.
    const std::string needle(findWhat, findLength);
    const std::string replacement(with ? with : "");
    const uint32_t searchOptions = options & ~(TextBackwards | TextEndOfMatch | TextStarWildcard);
    const bool star = (options & TextStarWildcard) && needle.find('*') != std::string::npos;
    StarPattern pattern;
    if (star) pattern = parseStarPattern(needle.c_str());
    int32_t count = 0;
    int32_t pos = start > 0 ? start : 0;
    while (count < maxCount && pos <= length()) {
        int32_t matchStart = -1;
        int32_t matchEnd = -1;
        if (star) {
            for (int32_t p = pos; p <= length(); ++p) {
                const int32_t end = matchStarAt(s_, p, pattern, searchOptions);
                if (end >= 0 && end > p && (!(options & TextWholeWord) || wholeWordAt(s_, p, end, options))) {
                    matchStart = p;
                    matchEnd = end;
                    break;
                }
                if ((options & TextSkipQuoted) && p < length() && s_[static_cast<size_t>(p)] == '"') {
                    p = closingQuote(s_, p);
                    if (p < 0) break;
                }
            }
        } else {
            int32_t matchLength = 0;
            matchStart = searchText(s_, needle.data(), needle.size(), pos, searchOptions, &matchLength);
            matchEnd = matchStart + matchLength;
        }
        if (matchStart < 0) break;
        replaceRange(matchStart, matchEnd - matchStart, replacement.data(),
                     static_cast<int32_t>(replacement.size()));
        pos = matchStart + static_cast<int32_t>(replacement.size());
        ++count;
    }
    return count;
}

std::vector<String> String::split(const char* delimiters, uint32_t options) const {
    std::vector<String> pieces;
    const size_t delimiterCount = cLength(delimiters);
    const bool keepEmpty = (options & SplitKeepEmpty) != 0;
    const size_t n = s_.size();
    if (n == 0) return pieces;

    auto finish = [&](std::string piece) {
        String text(piece);
        if (options & SplitTrim) text.trim();
        if (options & SplitUnquote) {
            if (text.unquote('"') && (options & SplitCollapseDoubledQuotes)) text.replaceText("\"\"", "\"");
            if (options & SplitTrim) text.trim();
        }
        if (keepEmpty || !text.empty()) pieces.push_back(std::move(text));
    };

    std::string piece;
    bool inQuotes = false;
    bool cutAtEnd = false;
    for (size_t i = 0; i < n; ++i) {
        const char c = s_[i];
        cutAtEnd = false;
        if ((options & SplitBackslashEscapes) && c == '\\' && i + 1 < n) {
            piece += s_[++i];
            continue;
        }
        if ((options & SplitSkipQuoted) && c == '"') {
            inQuotes = !inQuotes;
            piece += c;
            continue;
        }
        if (inQuotes) {
            piece += c;
            continue;
        }
        const bool lineBreak = (options & SplitAtLineBreaks) && (c == '\r' || c == '\n');
        const bool delimiter = lineBreak || inSet(c, delimiters, delimiterCount, false) ||
                               ((options & SplitAtZero) && c == '\0');
        if (!delimiter) {
            piece += c;
            continue;
        }
        if ((options & SplitDoubledDelimiterIsLiteral) && !lineBreak && i + 1 < n && s_[i + 1] == c) {
            piece += c;
            ++i;
            continue;
        }
        std::string ending(1, c);
        if (lineBreak && i + 1 < n && s_[i + 1] == (c == '\r' ? '\n' : '\r')) ending += s_[++i];
        if (options & SplitKeepDelimiter) piece += ending;
        finish(std::move(piece));
        piece.clear();
        cutAtEnd = true;
    }
    if (!piece.empty() || (cutAtEnd && keepEmpty)) finish(std::move(piece));
    return pieces;
}

String String::substr(int32_t pos, int32_t len) const {
    if (pos < 0) pos = 0;
    if (pos >= length() || len <= 0) return {};
    if (len > length() - pos) len = length() - pos;
    return String(data() + pos, len);
}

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

uint32_t String::checksum() const {
    return BlockChecksum(data(), length());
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

bool String::readFrom(ReadStream& stream) {
    clear();
    uint8_t prefix[4];
    if (!stream.read(prefix, 4)) return false;
    const auto n = static_cast<int32_t>(
        static_cast<uint32_t>(prefix[0]) | (static_cast<uint32_t>(prefix[1]) << 8) |
        (static_cast<uint32_t>(prefix[2]) << 16) | (static_cast<uint32_t>(prefix[3]) << 24));
    if (n < 0) return false;
    // Grow in pieces, so a damaged length on a short stream fails before it allocates much.
    constexpr int32_t kPiece = 1 << 20;
    int32_t done = 0;
    while (done < n) {
        const int32_t piece = n - done < kPiece ? n - done : kPiece;
        resize(done + piece);
        if (!stream.read(mutableData() + done, piece)) {
            clear();
            return false;
        }
        done += piece;
    }
    return true;
}

int compareNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        const auto x = static_cast<unsigned char>(asciiLower(*a));
        const auto y = static_cast<unsigned char>(asciiLower(*b));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

bool containsAny(const char* text, const char* set) {
    if (!text || !set) return false;
    return std::strpbrk(text, set) != nullptr;
}

char lastChar(const char* text) {
    if (!text || !*text) return '\0';
    return text[std::strlen(text) - 1];
}

const char* skipToNextLine(const char* text) {
    if (!text) return text;
    while (*text && *text != '\r' && *text != '\n') ++text;
    if (!*text) return text;
    const char other = *text == '\r' ? '\n' : '\r';
    ++text;
    if (*text == other) ++text;
    return text;
}

}  // namespace halvorn
