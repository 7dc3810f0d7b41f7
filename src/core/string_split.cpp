// Tidying and cutting String: trimming, quoting and unquoting, and splitting at delimiters.
#include "core/string.h"

#include <string>
#include <vector>

#include "core/string_bytes.h"

namespace halvorn {

using string_bytes::cLength;
using string_bytes::inSet;
using string_bytes::isDigit;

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

}  // namespace halvorn
