// The web notice's texts: the version's escape, the addresses requested, headers, flags, answers.
#include "core/notification_rules.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(NotificationRules, TheVersionIsEscapedByteByByte) {
    // Characters with a name become named references. Bytes 128 to 159 and the control codes 0x01
    // and 0x1F become decimal ones, so 0x96 gives &#150;. Tab, carriage return, line feed and 0x7F
    // pass through.
    const std::pair<const char*, const char*> cases[] = {
        {"2.1", "2.1"},
        {"1.0 & 2", "1.0 &amp; 2"},
        {"<b>\"x\"", "&lt;b&gt;&quot;x&quot;"},
        {"\xE9", "&eacute;"},
        {"\x96", "&#150;"},            // 128-159 have no names
        {"\xA0\xFF", "&nbsp;&yuml;"},  // the ends of the Latin-1 names
        {"\xC6\xD7\xDE\xDF\xF7", "&AElig;&times;&THORN;&szlig;&divide;"},
        {"a\tb\r\n", "a\tb\r\n"},  // kept as they are
        {"\x01\x1F", "&#1;&#31;"},
        {"~\x7F", "~\x7F"},
        {"", ""},
    };
    for (const auto& [version, escaped] : cases) EXPECT_EQ(escapeVersion(version), escaped) << version;
}

TEST(NotificationRules, EveryVersionMarkIsReplacedInAnyLetterCase) {
    EXPECT_EQ(notificationAddress("http://example.test/n.php?v=%VERSION%", "2.1"),
              "http://example.test/n.php?v=2.1");
    // The escaped version is inserted, not the raw one, so "&" arrives as "&amp;" at both marks.
    EXPECT_EQ(notificationAddress("http://h/%version%/%Version%", "1 & 2"), "http://h/1 &amp; 2/1 &amp; 2");
    EXPECT_EQ(notificationAddress("http://h/n.php", "2.1"), "http://h/n.php");
    // A version that itself spells the mark is not expanded again.
    EXPECT_EQ(notificationAddress("http://h/%version%", "%version%"), "http://h/%version%");
}

TEST(NotificationRules, OnlyWebAddressesAreRequested) {
    for (const char* url : {"http://h/", "HTTPS://h/x", "Http://127.0.0.1:8080/n"})
        EXPECT_TRUE(isWebAddress(url)) << url;
    // The scheme must stand at the very start with both slashes; a leading space or a single slash
    // is enough for a refusal.
    for (const char* url :
         {"", "ftp://h/", "file:///c:/x", "C:\\x.exe", "http:/h", " http://h/", "mailto:a@b"})
        EXPECT_FALSE(isWebAddress(url)) << url;
}

TEST(NotificationRules, HeadersEndWithOneEmptyLine) {
    // The Accept line comes first. Breaks are added as far as the extra text lacks them: two when
    // it has no final line feed, one after a single line end, none when it already ends with an
    // empty line. A lone line feed counts as a line end.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Accept: */*\r\n\r\n"},
        {"X-A: 1", "Accept: */*\r\nX-A: 1\r\n\r\n"},
        {"X-A: 1\r\n", "Accept: */*\r\nX-A: 1\r\n\r\n"},
        {"X-A: 1\n", "Accept: */*\r\nX-A: 1\n\r\n"},
        {"X-A: 1\n\n", "Accept: */*\r\nX-A: 1\n\n"},
        {"X-A: 1\r\n\r\n", "Accept: */*\r\nX-A: 1\r\n\r\n"},
    };
    for (const auto& [extra, headers] : cases) EXPECT_EQ(requestHeaders(extra), headers) << extra;
}

TEST(NotificationRules, OptionsBecomeTheSystemsFlags) {
    EXPECT_EQ(openRequestFlags(0), 0x800u);
    // 0x800 is there even when no option is set; the options add their bits to it.
    EXPECT_EQ(openRequestFlags(kNotificationFetch), 0x800u | 0x4000000u | 0x80000000u | 0x200u);
    EXPECT_EQ(openRequestFlags(FetchNoCookies | FetchSecure), 0x800u | 0x80000u | 0x800000u);
    EXPECT_EQ(kNotificationFetch, 0x3Au);
}

TEST(NotificationRules, TheNotFoundTitleAndTheTickWrap) {
    EXPECT_TRUE(isNotFoundAnswer("<html><TITLE>error 404</Title>"));
    // 404 must be followed by the end of the title, so a longer number that starts with it does
    // not count.
    EXPECT_FALSE(isNotFoundAnswer("<title>Error 4040</title>"));
    EXPECT_FALSE(isNotFoundAnswer(""));
    // The difference is taken modulo 2^32: 0x100 ticks up to the wrap and 0x100 after it make
    // 0x200. Subtracting in a wider type would break this.
    EXPECT_EQ(ticksSince(0xFFFFFF00u, 0x100u), 0x200u);
    EXPECT_EQ(ticksSince(100, 10100), 10000u);
}

}  // namespace
}  // namespace halvorn
