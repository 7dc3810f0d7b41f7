// Searching String: single bytes, sets, texts with their options (case, whole words, wildcards,
// quoted stretches, direction), line breaks, and search-and-replace.
#include "core/string.h"

#include <string>
#include <string_view>

#include "core/string_bytes.h"

namespace halvorn {

using string_bytes::cLength;
using string_bytes::inSet;
using string_bytes::sameByte;

namespace {

bool isWordChar(unsigned char c, bool highBytesAreWord) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           (highBytesAreWord && c > 127);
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

}  // namespace halvorn
