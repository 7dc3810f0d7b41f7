// The byte string every part of the program works on: 8-bit ANSI text with a 32-bit length.
// Bytes may include zeros; the length, not the first zero, ends the text. Case rules are ASCII-only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

class ReadStream;

class String {
public:
    // A length of kToEnd means "to the end" wherever an operation takes a length.
    static constexpr int32_t kToEnd = 2147483647;

    // Options of find, findLast and nextLine.
    enum FindOptions : uint32_t {
        FindNoCase = 0x1,
        FindSkipQuoted = 0x10,
        LineBreakPosition = 0x40,   // nextLine: the position of the break itself
        LineLengthIfNone = 0x80,    // nextLine: the length instead of -1 when no break follows
        FindLengthIfNone = 0x2000,  // find: the length instead of -1 when not found
    };
    // Options of findText and replaceText.
    enum TextSearchOptions : uint32_t {
        TextNoCase = 0x1,
        TextWholeWord = 0x2,
        TextQuestionWildcard = 0x4,
        TextSkipQuoted = 0x10,
        TextBackwards = 0x20,
        TextEndOfMatch = 0x2000,
        TextAnyOf = 0x4000,
        TextStarWildcard = 0x80000,  // replaceText: * matches any run, ** stands for one *
        TextHighBytesAreWord = 0x100000,
    };
    // Options of split.
    enum SplitOptions : uint32_t {
        SplitKeepEmpty = 0x1,
        SplitAtZero = 0x2,
        SplitAtLineBreaks = 0x4,
        SplitTrim = 0x8,
        SplitSkipQuoted = 0x10,
        SplitKeepDelimiter = 0x20,
        SplitUnquote = 0x100,
        SplitCollapseDoubledQuotes = 0x200,
        SplitDoubledDelimiterIsLiteral = 0x400,
        SplitBackslashEscapes = 0x800,
    };
    // Options of toInt, toInt64 and toDouble.
    enum ParseOptions : uint32_t {
        ParseSkipLeadingSpace = 0x1,
        ParseSkipTrailingSpace = 0x2,
        ParseNoSign = 0x4,
        ParseMinIfNoDigits = 0x8,
        ParseConsumeComma = 0x10,
        ParseThousandsSeparators = 0x20,
        ParseSpaceAfterSign = 0x40,
    };

    String() = default;
    String(const char* text);  // NOLINT: implicit from C text, as every caller expects
    String(const char* text, int32_t n);
    explicit String(std::string_view text);
    String(const String&) = default;
    String(String&&) noexcept = default;
    String& operator=(const String&) = default;
    String& operator=(String&&) noexcept = default;
    String& operator=(const char* text);

    // Never null; followed by a zero byte.
    const char* c_str() const { return s_.c_str(); }
    const char* data() const { return s_.data(); }
    char* mutableData() { return s_.data(); }
    int32_t length() const { return static_cast<int32_t>(s_.size()); }
    bool empty() const { return s_.empty(); }
    std::string_view view() const { return s_; }
    const std::string& std() const { return s_; }

    // Unchecked reader: 0 outside 0 .. length-1.
    char operator[](int32_t i) const { return i >= 0 && i < length() ? s_[static_cast<size_t>(i)] : '\0'; }
    // Checked accessor: an index outside the text is an internal fatal error.
    char& at(int32_t i);

    // Resizing to 0 or less empties the string. New bytes are zero.
    void resize(int32_t n);
    // As resize, but a failed allocation returns false instead of ending the program.
    bool tryResize(int32_t n);
    void clear() {
        s_.clear();
        s_.shrink_to_fit();
    }

    // Editing; every form is safe when the source points into this string.
    String& assign(const char* text, int32_t n = kToEnd);
    String& append(const char* text, int32_t n = kToEnd);
    String& append(const String& text) { return append(text.data(), text.length()); }
    String& appendChar(char c);
    String& prependChar(char c);
    String& insert(int32_t pos, const char* text, int32_t n = kToEnd);
    String& replaceRange(int32_t pos, int32_t len, const char* text, int32_t n = kToEnd);
    String& removeRange(int32_t pos, int32_t len);
    String& truncateAt(int32_t pos);
    String& removeFirst(int32_t n);
    String& removeLast(int32_t n);
    String& operator+=(const char* text) { return append(text); }
    String& operator+=(const String& text) { return append(text); }
    String& operator+=(char c) { return appendChar(c); }

    String& trimLeft();
    String& trimRight();
    String& trim();
    bool isBlank() const;
    bool isDigits() const;
    bool removeTrailing(char c);
    bool removeLeading(char c);
    String& removeTrailingRun(char c);
    String& quote();
    bool unquote(char c = '"');
    String& trimAndUnquote();
    String takeQuotedAtom(char quote, int32_t pos);

    String& toLower();
    String& toUpper();
    int32_t replaceChar(char a, char b, bool caseSensitive = true);
    int32_t removeSubstring(const char* text, int32_t count, bool caseSensitive);
    int32_t normalizeLineBreaks();

    bool equals(const String& other) const { return s_ == other.s_; }
    bool operator==(const String& other) const { return s_ == other.s_; }
    bool operator==(const char* text) const { return compare(text) == 0; }
    bool operator<(const String& other) const { return s_ < other.s_; }
    int compare(const char* text) const;
    int compareNoCase(const char* text) const;
    bool startsWith(const char* text, int32_t n = kToEnd) const;
    bool startsWithNoCase(const char* text, int32_t n = kToEnd) const;
    bool endsWith(const char* text) const;
    bool endsWithNoCase(const char* text) const;
    bool removePrefix(const char* text);
    bool removePrefixNoCase(const char* text);
    bool removeSuffix(const char* text);
    bool removeSuffixNoCase(const char* text);

    int32_t find(char c, int32_t start = 0, uint32_t options = 0) const;
    int32_t findLast(char c, int32_t start = kToEnd, uint32_t options = 0) const;
    int32_t findAny(const char* set, int32_t start = 0) const;
    int32_t findNotAny(const char* set, int32_t start = 0) const;
    int32_t findText(const char* text, int32_t start = 0, uint32_t options = 0) const;
    int32_t findLastText(const char* text, int32_t start = kToEnd, bool caseSensitive = true) const;
    bool contains(const char* text) const;
    int32_t nextLine(int32_t pos, uint32_t options = 0) const;
    int32_t replaceText(const char* find, const char* with, uint32_t options = 0, int32_t start = 0,
                        int32_t maxCount = kToEnd);
    std::vector<String> split(const char* delimiters, uint32_t options = 0) const;
    String substr(int32_t pos, int32_t len = kToEnd) const;

    // printf-style (the C99 forms such as %lld and %zu, on Windows too); the formatted text stays
    // below 65,536 bytes (longer results are cut).
    String& format(const char* fmt, ...) __attribute__((format(gnu_printf, 2, 3)));
    String& appendFormat(const char* fmt, ...) __attribute__((format(gnu_printf, 2, 3)));
    static String formatted(const char* fmt, ...) __attribute__((format(gnu_printf, 1, 2)));

    static String fromInt(int32_t value);
    static String fromInt64(int64_t value);
    static String fromHex64(uint64_t value, int minDigits = 1);
    static String fromDouble(double value, int precision);
    static String fromSize(int64_t bytes);

    int32_t toInt(uint32_t options = 0) const;
    int64_t toInt64(uint32_t options = 0) const;
    double toDouble(uint32_t options = 0) const;
    // The same, reading from `pos` and leaving `pos` after what was consumed (unchanged when no
    // digit was found).
    int32_t toIntAt(int32_t& pos, uint32_t options = 0) const;
    int64_t toInt64At(int32_t& pos, uint32_t options = 0) const;
    double toDoubleAt(int32_t& pos, uint32_t options = 0) const;
    int32_t toIntFromFirstNumber() const;
    bool toBool() const;
    uint32_t checksum() const;
    String& incrementTrailingNumber(int32_t step, int32_t appendValue, bool isUnsigned);

    // The length-prefixed form: a 32-bit little-endian signed length, then that many bytes.
    bool readFrom(ReadStream& stream);

private:
    std::string s_;
};

inline String operator+(String a, const String& b) {
    return a.append(b);
}
inline String operator+(String a, const char* b) {
    return a.append(b);
}

// Null-safe helpers on C texts; a null text counts as "".
int compareNoCase(const char* a, const char* b);
bool containsAny(const char* text, const char* set);
char lastChar(const char* text);
const char* skipToNextLine(const char* text);

inline bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
inline char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

}  // namespace halvorn
