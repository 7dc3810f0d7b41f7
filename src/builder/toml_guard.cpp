// The scan for the inputs the TOML parser mishandles: a small lexer that knows strings, comments
// and bracket depth, and nothing else.
#include "builder/toml_guard.h"

#include <cstdint>

namespace halvorn::builder {
namespace {

bool isBareKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The code point of the UTF-8 sequence at `i` (advancing `i` past it); nullopt when it is not a
// valid sequence, which the parser reports itself.
std::optional<char32_t> decode(std::string_view text, size_t& i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + static_cast<size_t>(length) > text.size()) return std::nullopt;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    i += static_cast<size_t>(length);
    return c;
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::optional<TomlHazard> run() {
        bool lineStart = true;
        int depth = 0;
        while (i_ < text_.size()) {
            const char c = text_[i_];
            if (c == '\n') {
                ++line_;
                lineStart = true;
                ++i_;
            } else if (isBlank(c) || c == '\r') {
                ++i_;
            } else if (c == '#') {
                while (i_ < text_.size() && text_[i_] != '\n') ++i_;
            } else if (c == '"' || c == '\'') {
                lineStart = false;
                if (auto hazard = skipString(c)) return hazard;
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                return TomlHazard{line_, "a character outside the ASCII range outside a string or comment"};
            } else {
                if (c == '[' && depth == 0 && lineStart && !headerKeyStarts())
                    return TomlHazard{line_, "a table header needs a key"};
                if (c == '[' || c == '{') ++depth;
                if ((c == ']' || c == '}') && depth > 0) --depth;
                lineStart = false;
                ++i_;
            }
        }
        return std::nullopt;
    }

private:
    bool at(std::string_view s) const { return text_.substr(i_, s.size()) == s; }

    // After "[" or "[[" and blanks: a bare key, a quoted one, or the "]" the parser reports.
    bool headerKeyStarts() const {
        size_t k = i_ + 1;
        if (k < text_.size() && text_[k] == '[') ++k;
        while (k < text_.size() && isBlank(text_[k])) ++k;
        if (k >= text_.size()) return true;  // the parser reports the missing key and bracket
        const char c = text_[k];
        return isBareKeyChar(c) || c == '"' || c == '\'' || c == ']' || c == '\n' || c == '\r';
    }

    std::optional<TomlHazard> skipString(char quote) {
        const std::string_view triple = quote == '"' ? "\"\"\"" : "'''";
        const bool multiLine = at(triple);
        i_ += multiLine ? 3 : 1;
        while (i_ < text_.size()) {
            const char c = text_[i_];
            if (multiLine && at(triple)) {
                i_ += 3;
                // Up to two more quotes belong to the text.
                for (int extra = 0; extra < 2 && i_ < text_.size() && text_[i_] == quote; ++extra) ++i_;
                return std::nullopt;
            }
            if (!multiLine && (c == quote || c == '\n')) {
                if (c == quote) ++i_;
                return std::nullopt;
            }
            if (c == '\n') ++line_;
            if (c == '\\' && quote == '"') {
                ++i_;
                if (!multiLine) {
                    if (i_ < text_.size() && text_[i_] != '\n') ++i_;
                    continue;
                }
                if (auto hazard = afterBackslash()) return hazard;
                continue;
            }
            ++i_;
        }
        return std::nullopt;
    }

    bool atBlankOrBreak() const {
        return i_ < text_.size() && (isBlank(text_[i_]) || text_[i_] == '\r' || text_[i_] == '\n');
    }

    // In a multi-line basic string the parser tests the code point after a backslash, and after a
    // line-ending backslash every code point it skips up to the first that is not blank. Leaves
    // `i_` at the first character the string's loop goes on with.
    std::optional<TomlHazard> afterBackslash() {
        if (i_ >= text_.size()) return std::nullopt;
        if (static_cast<unsigned char>(text_[i_]) >= 0x80)
            return TomlHazard{line_, "a backslash before a character outside the ASCII range"};
        if (!atBlankOrBreak()) {
            ++i_;  // an ordinary escape
            return std::nullopt;
        }
        for (; atBlankOrBreak(); ++i_)
            if (text_[i_] == '\n') ++line_;
        size_t k = i_;
        if (k < text_.size() && static_cast<unsigned char>(text_[k]) >= 0x80)
            if (const std::optional<char32_t> cp = decode(text_, k); cp && whitespaceTestUndefined(*cp))
                return TomlHazard{line_, "a character the parser cannot test after a line-ending backslash"};
        return std::nullopt;
    }

    std::string_view text_;
    size_t i_ = 0;
    int line_ = 1;
};

}  // namespace

bool whitespaceTestUndefined(char32_t c) {
    if (c <= 0xA0 || c >= 0xFEFF || c == 0x3000) return false;
    const uint64_t block = (static_cast<uint64_t>(c) - 0xA0) / 0x3FA;
    return block == 0 || block == 11 || block == 63;
}

std::optional<TomlHazard> findTomlParserHazard(std::string_view text) {
    return Scanner(text).run();
}

}  // namespace halvorn::builder
