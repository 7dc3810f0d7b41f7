// The String storage and its editing: construction, resizing, inserting and removing, case,
// comparisons, and the null-safe helpers on C texts.
#include "core/string.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/checksum.h"
#include "core/fatal.h"
#include "core/memory.h"
#include "core/string_bytes.h"

namespace halvorn {

using string_bytes::cLength;
using string_bytes::sameByte;

namespace {

// A given n is taken as it is, not cut at the first zero byte, so the caller must have n readable
// bytes; only kToEnd measures the text.
size_t textLength(const char* text, int32_t n) {
    if (!text || n <= 0) return 0;
    if (n == String::kToEnd) return std::strlen(text);
    return static_cast<size_t>(n);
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
    // Tested here, not left to the runtime's length_error: the stub ends the program on that.
    if (static_cast<size_t>(n) > s_.max_size()) outOfMemory(static_cast<size_t>(n) + 1);
    s_.resize(static_cast<size_t>(n), '\0');
}

bool String::tryResize(int32_t n) {
    if (n <= 0) {
        clear();
        return true;
    }
    const auto wanted = static_cast<size_t>(n);
    if (wanted > s_.max_size()) return false;
    // Shrinking, or growing within the capacity, allocates nothing and needs no probe. With
    // capacity 100 and n 120 the probe asks for max(120, 200) bytes plus the terminating zero.
    if (wanted > s_.capacity()) {
        // The storage the string is about to take (it grows to at least twice its capacity) is
        // asked of the heap first, without the out-of-memory handler: a request the heap cannot
        // meet is refused here instead of ending the program.
        const size_t grown = std::max(wanted, std::min(2 * s_.capacity(), s_.max_size()));
        void* probe = std::malloc(grown + 1);
        if (!probe) return false;
        std::free(probe);
    }
    s_.resize(wanted, '\0');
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

// The one routine behind assign, append, insert and the removals, so its clipping of positions and
// its handling of overlapping sources hold for them too.
String& String::replaceRange(int32_t pos, int32_t len, const char* text, int32_t n) {
    const int32_t total = length();
    if (pos < 0) pos = 0;
    if (pos > total) pos = total;
    if (len < 0) len = 0;
    // Comparing with total - pos, instead of adding pos and len, keeps kToEnd from overflowing:
    // length 5 and pos 3 give len 2. pos must be clipped first.
    if (len > total - pos) len = total - pos;
    const size_t count = textLength(text, n);
    const char* begin = s_.data();
    if (count > 0 && text >= begin && text < begin + s_.size()) {
        // The source lies inside this string: copy it out before the bytes move.
        const std::string copy(text, count);
        s_.replace(static_cast<size_t>(pos), static_cast<size_t>(len), copy);
    } else {
        // std::string wants a valid pointer even for zero bytes, and text may be null here.
        s_.replace(static_cast<size_t>(pos), static_cast<size_t>(len), count ? text : "", count);
    }
    // clear also asks for the storage to be given back, which replace alone does not do.
    if (s_.empty()) clear();
    return *this;
}

String& String::removeRange(int32_t pos, int32_t len) {
    return replaceRange(pos, len, nullptr, 0);
}

// A pos at or past the end removes nothing; a negative one empties the string.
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

String& String::toLower() {
    for (char& c : s_) c = asciiLower(c);
    return *this;
}

String& String::toUpper() {
    for (char& c : s_) c = asciiUpper(c);
    return *this;
}

// When case is ignored, a matches both letter cases, while b is written as given. The result
// counts matches, even where the byte already was b.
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

// Looks one byte ahead so that CR LF and LF CR each count as one break, while LF LF stays two. The
// text a LF b CR LF c LF CR gives 2 changes, the lone LF and the reversed pair; its CR LF is
// copied uncounted.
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
        // Unsigned bytes make those from 0x80 up sort after ASCII. Past the end a is 0, so ab
        // against abc meets 0 and c at index 2 and gives -1.
        const unsigned char a = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
        unsigned char b = static_cast<unsigned char>(text[i]);
        unsigned char la = a;
        if (noCase) {
            la = static_cast<unsigned char>(asciiLower(static_cast<char>(a)));
            b = static_cast<unsigned char>(asciiLower(static_cast<char>(b)));
        }
        if (la != b) return la < b ? -1 : 1;
        // The bytes are equal here, so past the end both are 0 and the texts match. This must come
        // before the test of b, which would otherwise report 1 for equal texts.
        if (i >= s.size()) return 0;
        if (b == 0) return 1;  // an embedded zero: this text goes on where the other ends
    }
}

bool prefixMatches(std::string_view s, const char* text, int32_t n, bool noCase) {
    size_t m = cLength(text);
    if (n < 0) n = 0;
    // n can only shorten the prefix: abcdef with n 3 tests abc.
    if (static_cast<size_t>(n) < m) m = static_cast<size_t>(n);
    // An empty prefix never matches, whereas suffixMatches accepts an empty suffix.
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
    // Without the test of m, an empty suffix would pass endsWith and report a removal that took
    // nothing.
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

// A negative pos moves to 0 without shortening len: -2 and 3 on abcde give abc.
String String::substr(int32_t pos, int32_t len) const {
    if (pos < 0) pos = 0;
    if (pos >= length() || len <= 0) return {};
    // len must be clipped before the constructor sees it: kToEnd there would measure with strlen
    // and lose everything after a zero byte inside the text.
    if (len > length() - pos) len = length() - pos;
    return String(data() + pos, len);
}

uint32_t String::checksum() const {
    return BlockChecksum(data(), length());
}

// Ends at the first zero byte, whereas the member of the same name goes by the string's length.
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
    // The test for an empty text keeps the index below from wrapping under 0.
    if (!text || !*text) return '\0';
    return text[std::strlen(text) - 1];
}

const char* skipToNextLine(const char* text) {
    if (!text) return text;
    while (*text && *text != '\r' && *text != '\n') ++text;
    if (!*text) return text;
    // A second byte is skipped only if it completes a pair: CR LF is one break, but from LF LF the
    // result points to the second LF, so the empty line is kept.
    const char other = *text == '\r' ? '\n' : '\r';
    ++text;
    if (*text == other) ++text;
    return text;
}

}  // namespace halvorn
