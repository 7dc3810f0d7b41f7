/*
 * Checks the byte string class: storage and edits, trimming, case, comparison, searching,
 * replacing, splitting, number conversion and the length-prefixed stream form. Most tests walk a
 * table whose rows hold the input, the options and the expected result, so a new case is usually
 * one more row. Length is kept apart from the closing zero, so texts with embedded zeros are built
 * with an explicit length and compared as std::string. Two small streams in memory replace files
 * for the reading and writing tests. The tests share no state, and their order does not matter.
 */
#include "core/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/stream.h"

namespace halvorn {
namespace {

// The length is passed because a literal such as "ab\0cd" would end at its first zero when taken
// as a C text. n leaves out the literal's own closing zero, so that one has 5 bytes.
String bytes(const char* text, int32_t n) {
    return String(text, n);
}

// Turns the pieces into std::string so that a whole result compares with a braced list in one
// step, embedded zeros included.
std::vector<std::string> pieces(const String& text, const char* delimiters, uint32_t options) {
    std::vector<std::string> out;
    for (const String& piece : text.split(delimiters, options)) out.push_back(piece.std());
    return out;
}

// Only read, tell and hasMore follow the data; the other calls return fixed failures or zeros.
// Code tested through this reader must therefore get by with read alone.
class MemoryReader : public ReadStream {
public:
    explicit MemoryReader(std::string data) : data_(std::move(data)) {}
    bool read(void* buffer, int32_t count) override {
        // The sign is tested before the cast. With pos_ at 4, a count of -1 would become the
        // largest size_t, the sum would wrap to 3, and the range check would pass. A failed read
        // copies nothing and moves to the end, so hasMore is false afterwards.
        if (count < 0 || pos_ + static_cast<size_t>(count) > data_.size()) {
            pos_ = data_.size();
            return false;
        }
        std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(count));
        pos_ += static_cast<size_t>(count);
        return true;
    }
    int32_t readSome(void*, int32_t) override { return 0; }
    bool peek(uint8_t&) override { return false; }
    uint8_t peekByte() override { return 0; }
    bool skip(int32_t) override { return false; }
    int32_t tell() override { return static_cast<int32_t>(pos_); }
    bool seek(int32_t) override { return false; }
    bool hasMore() override { return pos_ < data_.size(); }

private:
    std::string data_;
    size_t pos_ = 0;
};

class MemoryWriter : public WriteStream {
public:
    // Appends by length, so zeros in the data are kept. The count must not be negative, as the
    // cast would turn it into a huge size.
    bool write(const void* buffer, int32_t count) override {
        out.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        return true;
    }
    std::string out;
};

// Puts n in front as four bytes, lowest first, so 3 becomes 03 00 00 00. n is not checked against
// the body, which lets the tests announce a length that the data does not have.
std::string lengthPrefixed(int32_t n, const std::string& body) {
    std::string out(4, '\0');
    // Shifting the unsigned value gives defined bytes for negative lengths too: -1 becomes FF FF
    // FF FF.
    const auto u = static_cast<uint32_t>(n);
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return out + body;
}

// The two texts differ only behind the embedded zero, so a comparison that stops at the zero would
// call them equal.
TEST(StringStorage, EmbeddedZerosKeepLengthAndCompareAllBytes) {
    const String a = bytes("ab\0cd", 5);
    const String b = bytes("ab\0ce", 5);
    EXPECT_EQ(a.length(), 5);
    EXPECT_FALSE(a.equals(b));
    EXPECT_TRUE(a.equals(bytes("ab\0cd", 5)));
    String c = a;
    c.append(bytes("\0x", 2));
    EXPECT_EQ(c.length(), 7);
    EXPECT_EQ(c.std(), std::string("ab\0cd\0x", 7));
    EXPECT_EQ(c.c_str()[c.length()], '\0');
    // Against a C text, the embedded zero is where the C text ends: not equal.
    EXPECT_NE(a.compare("ab"), 0);
}

// The source pointers lie inside the string being changed, so an edit that moves or overwrites the
// buffer before taking its source would read wrong bytes. In the replaceRange step the three
// characters at 3 are replaced by the first six, "abcabc", giving abc + abcabc + defabc.
TEST(StringStorage, EditsFromPointersIntoTheSameString) {
    String s("hello world");
    s.assign(s.data() + 6);
    EXPECT_EQ(s, "world");

    String t("abcdef");
    t.append(t.data(), 3);
    EXPECT_EQ(t, "abcdefabc");
    t.insert(0, t.data() + 6);
    EXPECT_EQ(t, "abcabcdefabc");
    t.replaceRange(3, 3, t.data(), 6);
    EXPECT_EQ(t, "abcabcabcdefabc");

    String u("xyz");
    u.replaceText("y", u.data());  // the replacement lives in the text being changed
    EXPECT_EQ(u, "xxyzz");
}

// Growing fills with zeros, and a negative size counts as 0.
TEST(StringStorage, ResizeAndClampedEdits) {
    String s("abc");
    s.resize(5);
    EXPECT_EQ(s.std(), std::string("abc\0\0", 5));
    s.resize(-1);
    EXPECT_TRUE(s.empty());
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_TRUE(s.tryResize(100));
    EXPECT_EQ(s.length(), 100);

    String t("abcdef");
    t.removeRange(4, String::kToEnd);
    EXPECT_EQ(t, "abcd");
    // The start -3 becomes 0 while the length stays 4, so the whole of "abcd" goes and not just
    // its first character.
    t.removeRange(-3, 4);  // the start is clamped, the length is not shortened
    EXPECT_EQ(t, "");
    t = "abcdef";
    t.truncateAt(10);
    EXPECT_EQ(t, "abcdef");
    t.removeFirst(2).removeLast(2);
    EXPECT_EQ(t, "cd");
    t.prependChar('<').appendChar('>');
    EXPECT_EQ(t, "<cd>");
    // A position behind the end is moved to the end, so this appends.
    t.insert(99, "!");
    EXPECT_EQ(t, "<cd>!");
    // A null pointer counts as an empty text, both when constructing and when appending.
    String n(nullptr);
    n.append(nullptr);
    EXPECT_TRUE(n.empty());
    EXPECT_EQ(String("abcdef").substr(2, 3), "cde");
    EXPECT_EQ(String("abcdef").substr(4), "ef");
    EXPECT_EQ(String("abcdef").substr(9), "");
}

// The index operator answers '\0' outside the text, while at() ends the process. Index 3 of "abc"
// is already outside for at(), although the closing zero lies there.
TEST(StringStorage, CheckedAccessIsAnInternalFatalError) {
    String s("abc");
    EXPECT_EQ(s[3], '\0');
    EXPECT_EQ(s[-1], '\0');
    s.at(1) = 'X';
    EXPECT_EQ(s, "aXc");
    // EXPECT_EXIT runs the call in a child process, so the test program itself survives; the last
    // argument is a pattern matched against what the child writes to standard error.
    EXPECT_EXIT(s.at(3), testing::ExitedWithCode(1), "Internal Fatal Error\r\nModule: string.cpp");
}

// trimAndUnquote trims again after taking the quotes off, which is how a quoted " x " comes out as
// x. A single quote character is not a pair and stays.
TEST(StringTrim, TrimQuoteAndUnquote) {
    struct Case {
        const char* in;
        const char* trimmed;
        const char* left;
        const char* right;
        const char* trimAndUnquote;
    };
    const Case cases[] = {
        {" \t\r\nab c\n ", "ab c", "ab c\n ", " \t\r\nab c", "ab c"},
        {"  \" x \"  ", "\" x \"", "\" x \"  ", "  \" x \"", "x"},
        {"", "", "", "", ""},
        {"\"", "\"", "\"", "\"", "\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.in).trim(), c.trimmed) << c.in;
        EXPECT_EQ(String(c.in).trimLeft(), c.left) << c.in;
        EXPECT_EQ(String(c.in).trimRight(), c.right) << c.in;
        EXPECT_EQ(String(c.in).trimAndUnquote(), c.trimAndUnquote) << c.in;
    }
    String q("a");
    EXPECT_EQ(q.quote(), "\"a\"");
    EXPECT_TRUE(q.unquote());
    EXPECT_EQ(q, "a");
    String p("'x'");
    // Only a pair of the given quote character is removed; a mismatch returns false and leaves the
    // text as it was.
    EXPECT_FALSE(p.unquote('"'));
    EXPECT_TRUE(p.unquote('\''));
    EXPECT_EQ(p, "x");

    EXPECT_TRUE(String(" \r\n\t").isBlank());
    EXPECT_TRUE(String("").isBlank());
    EXPECT_FALSE(String(" x").isBlank());
    // An empty text passes as digits, so a caller that needs a number must test for emptiness as
    // well.
    EXPECT_TRUE(String("").isDigits());
    EXPECT_TRUE(String("0123").isDigits());
    EXPECT_FALSE(String("12a").isDigits());

    // The literal ends in two backslashes. removeTrailing takes off one, removeTrailingRun takes
    // whatever is left of them.
    String r("path\\\\");
    EXPECT_TRUE(r.removeTrailing('\\'));
    EXPECT_EQ(r, "path\\");
    EXPECT_EQ(r.removeTrailingRun('\\'), "path");
    EXPECT_FALSE(r.removeLeading('x'));
    EXPECT_TRUE(r.removeLeading('p'));
    EXPECT_EQ(r, "ath");
}

// The atom is cut out of the string together with its quotes, and the text on both sides closes
// up: taking it from a "b c" d leaves two blanks between a and d. The position must be that of a
// quote, otherwise nothing is taken. Doubled quotes inside stand for one, so four quotes in a row
// yield a single one.
TEST(StringTrim, TakeQuotedAtom) {
    struct Case {
        const char* in;
        int32_t pos;
        const char* atom;
        const char* rest;
    };
    const Case cases[] = {
        {"\"say \"\"hi\"\" now\"/x", 0, "say \"hi\" now", "/x"},
        {"a \"b c\" d", 2, "b c", "a  d"},
        {"a \"b c\" d", 0, "", "a \"b c\" d"},
        {"\"open to the end", 0, "open to the end", ""},
        {"\"\"", 0, "", ""},
        {"\"\"\"\"", 0, "\"", ""},
        {"x", 5, "", "x"},
    };
    for (const Case& c : cases) {
        String s(c.in);
        EXPECT_EQ(s.takeQuotedAtom('"', c.pos), c.atom) << c.in;
        EXPECT_EQ(s, c.rest) << c.in;
    }
}

TEST(StringCase, LowerUpperAndCharacterReplacement) {
    // Only A to Z and a to z change case; bytes above 0x7F stay, whatever the code page.
    EXPECT_EQ(String("AbZ09\xC4").toLower().std(), "abz09\xC4");
    EXPECT_EQ(String("aBz_\xE4").toUpper().std(), "ABZ_\xE4");
    String s("aAbA");
    EXPECT_EQ(s.replaceChar('a', '-'), 1);
    EXPECT_EQ(s, "-AbA");
    // The false switches to ignoring case, so both capitals left by the first call are replaced.
    EXPECT_EQ(s.replaceChar('a', '+', false), 2);
    EXPECT_EQ(s, "-+b+");

    String t("xABxabxAb");
    // The limit of 2 stops before the third match, which stays as "Ab" although case is ignored.
    EXPECT_EQ(t.removeSubstring("ab", 2, false), 2);
    EXPECT_EQ(t, "xxxAb");
    String u("ababab");
    EXPECT_EQ(u.removeSubstring("ab", 10, true), 3);
    EXPECT_EQ(u, "");
}

// The result counts the breaks that had to change. The CR LF in the input is right already and not
// counted, so LF, CR and LF CR make 3, and a second run finds nothing to do.
TEST(StringCase, NormalizeLineBreaks) {
    String s("a\nb\r\nc\rd\n\re");
    EXPECT_EQ(s.normalizeLineBreaks(), 3);
    EXPECT_EQ(s, "a\r\nb\r\nc\r\nd\r\ne");
    EXPECT_EQ(s.normalizeLineBreaks(), 0);
    String t("\n\n\r\r");
    EXPECT_EQ(t.normalizeLineBreaks(), 3);  // a lone LF, then LF CR, then a lone CR
    EXPECT_EQ(t, "\r\n\r\n\r\n");
}

TEST(StringCompare, ComparisonsAndPrefixes) {
    EXPECT_EQ(String("abc").compare("abc"), 0);
    EXPECT_LT(String("ab").compare("abc"), 0);
    EXPECT_GT(String("abd").compare("abc"), 0);
    EXPECT_GT(String("\xE0").compare("a"), 0);  // bytes compare unsigned
    EXPECT_EQ(String("").compare(nullptr), 0);
    EXPECT_EQ(String("HeLLo").compareNoCase("hello"), 0);
    // Byte order would put "a" (0x61) behind "B" (0x42); ignoring case puts it in front.
    EXPECT_LT(String("a").compareNoCase("B"), 0);

    EXPECT_TRUE(String("Program").startsWith("Pro"));
    // An empty prefix does not count as a match, unlike in std::string.
    EXPECT_FALSE(String("Program").startsWith(""));
    EXPECT_FALSE(String("Pro").startsWith("Program"));
    EXPECT_TRUE(String("Pro").startsWith("Program", 3));  // n is limited to the text
    EXPECT_TRUE(String("Program").startsWith("Prx", 2));
    EXPECT_TRUE(String("PROGRAM").startsWithNoCase("prog"));
    EXPECT_TRUE(String("file.EXE").endsWithNoCase(".exe"));
    EXPECT_FALSE(String("file.EXE").endsWith(".exe"));

    // Each successful call shortens the text for the next one, so the order of these lines
    // matters: the extension has to go before "file" can be a suffix.
    String s("C:\\Dir\\file.txt");
    EXPECT_FALSE(s.removePrefix("c:\\"));
    EXPECT_TRUE(s.removePrefixNoCase("c:\\"));
    EXPECT_TRUE(s.removeSuffixNoCase(".TXT"));
    EXPECT_FALSE(s.removeSuffix("x"));
    EXPECT_TRUE(s.removeSuffix("file"));
    EXPECT_EQ(s, "Dir\\");

    // Null equals the empty text and sorts before any other, so no test for null is needed before
    // the call.
    EXPECT_EQ(compareNoCase(nullptr, ""), 0);
    EXPECT_EQ(compareNoCase(nullptr, "a"), -1);
    EXPECT_EQ(compareNoCase("a", nullptr), 1);
    EXPECT_EQ(compareNoCase("ABC", "abc"), 0);
    EXPECT_TRUE(containsAny("a/b", "\\/"));
    EXPECT_FALSE(containsAny(nullptr, "/"));
    EXPECT_EQ(lastChar("abc"), 'c');
    EXPECT_EQ(lastChar(nullptr), '\0');
    // CR LF and LF CR are each one break, so neither leaves an empty line in between. Without a
    // further line the result points at the closing zero and is never null here.
    const char* text = "one\r\ntwo\n\rthree\rfour";
    const char* second = skipToNextLine(text);
    EXPECT_STREQ(second, "two\n\rthree\rfour");
    EXPECT_STREQ(skipToNextLine(second), "three\rfour");
    EXPECT_STREQ(skipToNextLine("end"), "");
}

// Positions in s: the quotes are at 1 and 5, the commas at 3, 6 and 8, E at 9, and the length is
// 10. Skipping quoted text thus moves the first comma from 3 to 6. The quote character itself can
// still be found, at 1, and a start outside the text is moved to its nearer end.
TEST(StringFind, FindCharacters) {
    const String s("a\"b,c\",d,E");
    struct Case {
        char c;
        int32_t start;
        uint32_t options;
        int32_t expected;
    };
    const Case forward[] = {
        {',', 0, 0, 3},
        {',', 0, String::FindSkipQuoted, 6},
        {'e', 0, 0, -1},
        {'e', 0, String::FindNoCase, 9},
        {'x', 0, String::FindLengthIfNone, 10},
        {',', -5, 0, 3},
        {'"', 0, String::FindSkipQuoted, 1},
        {',', 7, 0, 8},
    };
    for (const Case& c : forward) EXPECT_EQ(s.find(c.c, c.start, c.options), c.expected) << c.c << c.start;
    const Case backward[] = {
        {',', String::kToEnd, 0, 8},
        {',', 7, 0, 6},
        {',', 5, 0, 3},
        {'b', 7, String::FindSkipQuoted, -1},
        {'a', 7, String::FindSkipQuoted, 0},
        {'e', 99, String::FindNoCase, 9},
    };
    for (const Case& c : backward)
        EXPECT_EQ(s.findLast(c.c, c.start, c.options), c.expected) << c.c << c.start;
    // Both take a set of characters, not a text. The start of 3 in the next line lies behind the
    // x, so y at 4 is found although x is in the set too.
    EXPECT_EQ(String("  x y").findNotAny(" ", 0), 2);
    EXPECT_EQ(String("  x y").findAny("yx", 3), 4);
    EXPECT_EQ(String("abc").findAny("xyz"), -1);
}

TEST(StringFind, FindText) {
    // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
    // the c and a of "cat" are such digits.
    const String s(
        "The cat_s \"cat\" concat Cat. x\xE9"
        "cat\xE9");
    struct Case {
        const char* text;
        int32_t start;
        uint32_t options;
        int32_t expected;
    };
    // "cat" starts at 4, 11, 19 and 30, and "Cat" at 23. As a whole word 4 fails, since the
    // underscore counts as part of a word, and 19 is inside "concat". The one at 30 passes because
    // its neighbours 0xE9 are no word characters, unless TextHighBytesAreWord makes them so.
    // TextEndOfMatch returns the position behind the match: 4 + 3 = 7.
    const Case cases[] = {
        {"cat", 0, 0, 4},
        {"cat", 5, 0, 11},
        {"cat", 5, String::TextSkipQuoted, 19},
        {"cat", 0, String::TextWholeWord, 11},
        {"cat", 0, String::TextWholeWord | String::TextSkipQuoted, 30},
        {"cat", 0, String::TextWholeWord | String::TextSkipQuoted | String::TextNoCase, 23},
        {"cat", 24, String::TextWholeWord, 30},
        {"cat", 24, String::TextWholeWord | String::TextHighBytesAreWord, -1},
        {"c?t", 5, String::TextQuestionWildcard, 11},
        {"c?t", 0, 0, -1},
        {"cat", 0, String::TextEndOfMatch, 7},
        {"cat", String::kToEnd, String::TextBackwards, 30},
        {"cat", 29, String::TextBackwards, 19},
        {"cat", 29, String::TextBackwards | String::TextNoCase, 23},
        {"cat", 18, String::TextBackwards | String::TextSkipQuoted, 4},
        {"._", 0, String::TextAnyOf, 7},
        {"X.", 0, String::TextAnyOf | String::TextNoCase | String::TextEndOfMatch, 27},
        {"", 0, 0, -1},
        {"cat", -4, 0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.findText(c.text, c.start, c.options), c.expected)
            << c.text << " @" << c.start << " opt " << c.options;

    // Searching backwards, the start limits where a match may begin, not where it ends: from 2 the
    // match at 0 is found.
    EXPECT_EQ(String("abcabc").findLastText("abc"), 3);
    EXPECT_EQ(String("abcabc").findLastText("abc", 2), 0);
    EXPECT_EQ(String("abcABC").findLastText("abc", String::kToEnd, false), 3);
    EXPECT_EQ(String("ab").findLastText("abc"), -1);
    // contains ignores case, unlike findText without options.
    EXPECT_TRUE(String("Hello World").contains("WORLD"));
    EXPECT_FALSE(String("Hello").contains("x"));
}

// Without options the result is where the next line starts; with LineBreakPosition it is where the
// break starts. From 11 the quoted LF at 15 gives 16; skipping quoted text leads on to the LF at
// 19 and so to 20.
TEST(StringFind, NextLine) {
    const String s("ab\r\ncd\n\ref\rgh\"x\ny\"z\nend");
    struct Case {
        int32_t pos;
        uint32_t options;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 0, 4},
        {4, 0, 8},
        {8, 0, 11},
        {11, 0, 16},
        {11, String::FindSkipQuoted, 20},
        {11, String::FindSkipQuoted | String::LineBreakPosition, 19},
        {0, String::LineBreakPosition, 2},
        {20, 0, -1},
        {20, String::LineLengthIfNone, 23},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.nextLine(c.pos, c.options), c.expected) << c.pos << " " << c.options;
    // The quote is never closed, so the rest counts as quoted and its line break is not seen.
    EXPECT_EQ(String("a\"b\nc").nextLine(0, String::FindSkipQuoted), -1);
    EXPECT_EQ(String("a\"b\nc").nextLine(0, String::FindSkipQuoted | String::LineLengthIfNone), 5);
}

// The search goes on behind the inserted text, so replacing a by aa in "aaa" ends after 3 instead
// of finding its own output. A count of kToEnd sets no limit, and an empty search text changes
// nothing.
TEST(StringReplace, ReplaceText) {
    struct Case {
        const char* in;
        const char* find;
        const char* with;
        uint32_t options;
        int32_t start;
        int32_t maxCount;
        int32_t count;
        const char* out;
    };
    // A star takes the shortest stretch that lets the rest match: "%*%" finds %DIR% and %TMP% one
    // by one. At the end of the pattern it takes everything, line break included. A doubled star
    // is a literal one, so "a**b" matches "a*b" but not "a-b".
    const Case cases[] = {
        {"aaaa", "aa", "b", 0, 0, String::kToEnd, 2, "bb"},
        {"aaa", "a", "aa", 0, 0, String::kToEnd, 3, "aaaaaa"},
        {"a.a.a", ".", "--", 0, 2, String::kToEnd, 1, "a.a--a"},
        {"xXx", "x", "y", String::TextNoCase, 0, 2, 2, "yyx"},
        {"cat concat", "cat", "dog", String::TextWholeWord, 0, String::kToEnd, 1, "dog concat"},
        {"a \"a\" a", "a", "b", String::TextSkipQuoted, 0, String::kToEnd, 2, "b \"a\" b"},
        {"%DIR%\\x%TMP%", "%*%", "[]", String::TextStarWildcard, 0, String::kToEnd, 2, "[]\\x[]"},
        {"key=value;rest", "key=*;", "", String::TextStarWildcard, 0, String::kToEnd, 1, "rest"},
        {"a*b and a-b", "a**b", "c", String::TextStarWildcard, 0, String::kToEnd, 1, "c and a-b"},
        {"Path=old\r\n", "PATH=*", "Path=new", String::TextStarWildcard | String::TextNoCase, 0,
         String::kToEnd, 1, "Path=new"},
        {"ab ab", "?b", "x", String::TextQuestionWildcard, 0, String::kToEnd, 2, "x x"},
        {"abc", "", "x", 0, 0, String::kToEnd, 0, "abc"},
        {"a-b_c", "-_", "+", String::TextAnyOf, 0, String::kToEnd, 2, "a+b+c"},
    };
    for (const Case& c : cases) {
        String s(c.in);
        EXPECT_EQ(s.replaceText(c.find, c.with, c.options, c.start, c.maxCount), c.count)
            << c.in << " / " << c.find;
        EXPECT_EQ(s, c.out) << c.in << " / " << c.find;
    }
}

// Empty pieces are dropped unless SplitKeepEmpty is set, which also yields one after a final
// delimiter; an empty input still gives no piece. Trimming comes before that test, so a piece of
// blanks disappears as well.
TEST(StringSplit, SplitOptions) {
    using V = std::vector<std::string>;
    struct Case {
        const char* in;
        const char* delimiters;
        uint32_t options;
        V expected;
    };
    // SplitSkipQuoted only protects delimiters inside quotes and leaves the quotes in place.
    // SplitUnquote removes the outer pair, and doubled quotes inside shrink to one only with
    // SplitCollapseDoubledQuotes. An escaping backslash is itself removed from the piece.
    const Case cases[] = {
        {"a,,b,", ",", 0, V{"a", "b"}},
        {"a,,b,", ",", String::SplitKeepEmpty, V{"a", "", "b", ""}},
        {",a", ",", String::SplitKeepEmpty, V{"", "a"}},
        {"a;b,c", ";,", 0, V{"a", "b", "c"}},
        {" a , b ,  ", ",", String::SplitTrim, V{"a", "b"}},
        {" a , b ,  ", ",", String::SplitTrim | String::SplitKeepEmpty, V{"a", "b", ""}},
        {"l1\r\nl2\n\rl3\rl4\n", "", String::SplitAtLineBreaks, V{"l1", "l2", "l3", "l4"}},
        {"l1\r\nl2", "", String::SplitAtLineBreaks | String::SplitKeepDelimiter, V{"l1\r\n", "l2"}},
        {"a,b", ",", String::SplitKeepDelimiter, V{"a,", "b"}},
        {"\"a,b\",c", ",", String::SplitSkipQuoted, V{"\"a,b\"", "c"}},
        {"\"a,b\",c", ",", String::SplitSkipQuoted | String::SplitUnquote, V{"a,b", "c"}},
        {" \" x \" ,y", ",", String::SplitTrim | String::SplitUnquote, V{"x", "y"}},
        {"\"say \"\"hi\"\"\",z", ",", String::SplitSkipQuoted | String::SplitUnquote,
         V{"say \"\"hi\"\"", "z"}},
        {"\"say \"\"hi\"\"\",z", ",",
         String::SplitSkipQuoted | String::SplitUnquote | String::SplitCollapseDoubledQuotes,
         V{"say \"hi\"", "z"}},
        {"a,,b,c", ",", String::SplitDoubledDelimiterIsLiteral, V{"a,b", "c"}},
        {"a\\,b,c", ",", String::SplitBackslashEscapes, V{"a,b", "c"}},
        {"\"a\\\"b\",c", ",", String::SplitSkipQuoted | String::SplitBackslashEscapes, V{"\"a\"b\"", "c"}},
        {"", ",", String::SplitKeepEmpty, V{}},
        {"abc", ",", 0, V{"abc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(pieces(String(c.in), c.delimiters, c.options), c.expected) << c.in;
    // Zeros separate only with SplitAtZero; otherwise they stay inside the piece as ordinary
    // bytes.
    const String zeros = bytes("a\0b\0\0c", 6);
    EXPECT_EQ(pieces(zeros, "", String::SplitAtZero), (V{"a", "b", "c"}));
    EXPECT_EQ(pieces(zeros, ",", 0), (V{std::string("a\0b\0\0c", 6)}));
}

TEST(StringFormat, FormattingAndNumberTexts) {
    String s;
    s.format("%s-%d", "x", 5);
    EXPECT_EQ(s, "x-5");
    s.appendFormat("/%03d", 7);
    EXPECT_EQ(s, "x-5/007");
    // The arguments point into the buffer that receives the result, so the new text must be
    // complete before the old one is overwritten.
    s.format("%s%s", s.c_str(), s.c_str());  // its own text as an argument
    EXPECT_EQ(s, "x-5/007x-5/007");
    EXPECT_EQ(String::formatted("%u", 4000000000u), "4000000000");
    // Formatted text is cut at 65535 characters without an error, so longer texts have to be
    // joined by other means.
    const std::string big(70000, 'z');
    EXPECT_EQ(String::formatted("%s", big.c_str()).length(), 65535);

    // Written as a difference because 2147483648 does not fit an int, and the minus sign is
    // applied only afterwards.
    EXPECT_EQ(String::fromInt(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(String::fromInt(0), "0");
    EXPECT_EQ(String::fromInt64(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(String::fromInt64(1234567890123LL), "1234567890123");
    EXPECT_EQ(String::fromHex64(0), "0");
    EXPECT_EQ(String::fromHex64(0xABCDEF, 8), "00ABCDEF");
    // The second argument is a minimum width: it pads with zeros but never cuts digits off.
    EXPECT_EQ(String::fromHex64(0xFFFFFFFFFFFFFFFFull, 4), "FFFFFFFFFFFFFFFF");

    struct DoubleCase {
        double value;
        int precision;
        const char* text;
    };
    // A precision of -1 drops trailing zeros, so 3.0 becomes "3", while a given precision keeps
    // them. A result that rounds to zero loses its sign: -1e-9 gives "0", not "-0".
    const DoubleCase doubles[] = {
        {2.5, -1, "2.5"}, {3.0, -1, "3"},   {-0.0, -1, "0"},  {-0.0, 2, "0.00"},    {1.005, 1, "1.0"},
        {100, -1, "100"}, {0.1, -1, "0.1"}, {-1e-9, -1, "0"}, {-2.25, -1, "-2.25"}, {7, 0, "7"},
    };
    for (const DoubleCase& d : doubles)
        EXPECT_EQ(String::fromDouble(d.value, d.precision), d.text) << d.value;

    struct SizeCase {
        int64_t bytes;
        const char* text;
    };
    // The unit is chosen from the exact byte count before rounding. 1048575 is one byte short of a
    // megabyte, so it stays in KB and rounds up to 1024.00. A negative size is shown in bytes.
    const SizeCase sizes[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {-5, "-5 bytes"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {int64_t{1} << 30, "1.00 GB"},
        {(int64_t{1} << 40) - 1, "1024.00 GB"},
        {int64_t{1} << 40, "1.00 TB"},
        {int64_t{5} << 40, "5.00 TB"},
    };
    for (const SizeCase& c : sizes) EXPECT_EQ(String::fromSize(c.bytes), c.text) << c.bytes;
}

TEST(StringNumbers, ToInt) {
    struct Case {
        const char* text;
        uint32_t options;
        int32_t expected;
    };
    // Reading stops at the first character that does not fit, so "-42x" gives -42 and a leading
    // blank gives 0 unless it is skipped. ParseMinIfNoDigits sets a missing number apart from a
    // real 0. Overflow is not reported: 4294967297 is 2 to the 32nd plus 1 and yields 1.
    const Case cases[] = {
        {"123", 0, 123},
        {"-42x", 0, -42},
        {"+7", 0, 7},
        {"  9", 0, 0},
        {"  9", String::ParseSkipLeadingSpace, 9},
        {"\t\r\n-9", String::ParseSkipLeadingSpace, -9},
        {"-5", String::ParseNoSign, 0},
        {"x", String::ParseMinIfNoDigits, INT32_MIN},
        {"-", String::ParseMinIfNoDigits, INT32_MIN},
        {"", 0, 0},
        {"1,234,567", String::ParseThousandsSeparators, 1234567},
        {"1,234", 0, 1},
        {",5", String::ParseThousandsSeparators, 0},
        {"4294967297", 0, 1},          // wraps around
        {"2147483648", 0, INT32_MIN},  // wraps around
        {"-2147483648", 0, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(String(c.text).toInt(c.options), c.expected) << c.text;

    EXPECT_EQ(String("18446744073709551617").toInt64(), 1);
    EXPECT_EQ(String("-9000000000").toInt64(), -9000000000LL);
    // The 64-bit reader uses the same marker as the 32-bit one, INT32_MIN, which is an ordinary
    // value in the wider range.
    EXPECT_EQ(String("z").toInt64(String::ParseMinIfNoDigits), INT32_MIN);
}

TEST(StringNumbers, ConsumingReadersAdvance) {
    const String list(" 10 , 20,x");
    // The three options work together: the blank behind 10 has to be skipped before the comma at 4
    // can be consumed. The position then is 5, and after the second number 9.
    const uint32_t options =
        String::ParseSkipLeadingSpace | String::ParseSkipTrailingSpace | String::ParseConsumeComma;
    int32_t pos = 0;
    EXPECT_EQ(list.toIntAt(pos, options), 10);
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(list.toIntAt(pos, options), 20);
    EXPECT_EQ(pos, 9);
    EXPECT_EQ(list.toIntAt(pos, options | String::ParseMinIfNoDigits), INT32_MIN);
    EXPECT_EQ(pos, 9);  // nothing consumed without a digit

    const String numbers("1.5, 2");
    pos = 0;
    EXPECT_DOUBLE_EQ(numbers.toDoubleAt(pos, String::ParseConsumeComma), 1.5);
    // The comma is consumed but not the blank behind it; the next call would need
    // ParseSkipLeadingSpace.
    EXPECT_EQ(pos, 4);
}

TEST(StringNumbers, ToDoubleAndFriends) {
    struct Case {
        const char* text;
        uint32_t options;
        double expected;
    };
    // Exponents are not read, so "1e5" stops at the e and gives 1. A digit is needed on at least
    // one side of the point: "7." and ".5" are numbers, "." alone is not and gives the marker
    // -1.7e308.
    const Case cases[] = {
        {"3.25", 0, 3.25},
        {".5", 0, 0.5},
        {"-.5", 0, -0.5},
        {"7.", 0, 7.0},
        {"1e5", 0, 1.0},
        {"- 2.5", 0, 0.0},
        {"- 2.5", String::ParseSpaceAfterSign, -2.5},
        {"1,000.5", String::ParseThousandsSeparators, 1000.5},
        {"x", String::ParseMinIfNoDigits, -1.7e308},
        {".", String::ParseMinIfNoDigits, -1.7e308},
        {"  4", String::ParseSkipLeadingSpace, 4.0},
        {"+4", String::ParseNoSign, 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(String(c.text).toDouble(c.options), c.expected) << c.text;

    EXPECT_EQ(String("Version 12.3").toIntFromFirstNumber(), 12);
    // A minus directly in front of the first digit belongs to the number. A text without digits
    // gives 0, the same as a real zero.
    EXPECT_EQ(String("abc -4 x").toIntFromFirstNumber(), -4);
    EXPECT_EQ(String("none").toIntFromFirstNumber(), 0);
}

// The text is trimmed and compared without regard to case against a short list of whole words
// meaning no. Whatever is not on it counts as true, so "00" and "nope" are yes although they begin
// like a no.
TEST(StringNumbers, ToBool) {
    for (const char* no : {"", "0", " No ", "n", "N", "no", "f", "FALSE", "false", " \t"})
        EXPECT_FALSE(String(no).toBool()) << "'" << no << "'";
    for (const char* yes : {"yes", "2", "x", "1", "true", "00", "nope"})
        EXPECT_TRUE(String(yes).toBool()) << "'" << yes << "'";
}

// Leading zeros keep the width, 09 to 10 and 007 to 008, and the number grows only when it must,
// 99 to 100. Signed, the minus belongs to the number and -3 + 1 gives -2; unsigned, it is mere
// text and 3 + 1 gives x-4.
TEST(StringNumbers, IncrementTrailingNumber) {
    struct Case {
        const char* in;
        int32_t step;
        // Appended when the text does not end in a digit; INT32_MIN switches that off and leaves
        // the text unchanged.
        int32_t appendValue;
        bool isUnsigned;
        const char* out;
    };
    const Case cases[] = {
        {"Setup", 1, 2, false, "Setup2"},
        {"Setup2", 1, 2, false, "Setup3"},
        {"a99", 1, 2, false, "a100"},
        {"file09", 1, 2, false, "file10"},
        {"ver007", 1, 2, false, "ver008"},
        {"x-3", 1, 2, false, "x-2"},
        {"x-3", 1, 2, true, "x-4"},
        {"x-1", 1, 2, false, "x0"},
        {"n5", -10, 2, false, "n-5"},
        {"Setup", 1, INT32_MIN, false, "Setup"},
        {"", 1, 7, false, "7"},
    };
    for (const Case& c : cases) {
        String s(c.in);
        EXPECT_EQ(s.incrementTrailingNumber(c.step, c.appendValue, c.isUnsigned), c.out) << c.in;
    }
}

// The length has to be covered by the data that follows; surplus bytes are left for the next
// reader. Too short a prefix, a negative length and one larger than the rest all fail, the last
// also for 0x7FFFFFFF with four bytes behind it.
TEST(StringStreams, LengthPrefixedForm) {
    struct Case {
        std::string data;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {lengthPrefixed(3, "abcdef"), true, "abc"},
        {lengthPrefixed(0, "x"), true, ""},
        {lengthPrefixed(4, std::string("a\0b\0", 4)), true, std::string("a\0b\0", 4)},
        {lengthPrefixed(5, "abc"), false, ""},
        {lengthPrefixed(-1, "abc"), false, ""},
        {std::string("\x02\x00", 2), false, ""},
        {lengthPrefixed(0x7FFFFFFF, "tiny"), false, ""},
    };
    for (const Case& c : cases) {
        MemoryReader reader(c.data);
        // Starts filled to show that a failed read empties the string and does not keep the former
        // text.
        String s("previous");
        EXPECT_EQ(s.readFrom(reader), c.ok) << c.data.size();
        EXPECT_EQ(s.std(), c.text);
    }

    // writeText puts out the bare characters, with neither a length in front nor a zero behind, so
    // its output is not the form readFrom expects. Null and empty texts write nothing and still
    // count as success.
    MemoryWriter writer;
    EXPECT_TRUE(writer.writeText("abc"));
    EXPECT_TRUE(writer.writeText(nullptr));
    EXPECT_TRUE(writer.writeText(""));
    EXPECT_EQ(writer.out, "abc");
}

}  // namespace
}  // namespace halvorn
