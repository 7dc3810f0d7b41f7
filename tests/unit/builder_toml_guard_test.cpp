// The check before the TOML parser: exactly the inputs the parser mishandles are refused, with
// their line; valid documents with the same characters in strings and comments pass.
#include "builder/toml_guard.h"

#include <gtest/gtest.h>

namespace halvorn::builder {
namespace {

TEST(BuilderTomlGuard, RefusesWhatTheParserMishandlesAndNothingValid) {
    struct Case {
        std::string text;
        int line;  // 0: passes
    };
    const Case cases[] = {
        {"[\x01]\n", 1},
        {"a = 1\n[!]\n", 2},
        {"  [[ =]]\n", 1},
        {"[\t\x7f]", 1},
        {"\xcc\xaa", 1},
        {"a = 1\n\xc3\xa9 = 2\n", 2},                     // a non-ASCII bare key
        {"x = 1\xc3\xa9\n", 1},                           // after a value
        {"x = \"\"\"a\\\n  \xc3\xa9\"\"\"\n", 2},         // after a line-ending backslash
        {"x = \"\"\"a\\  \n\n \xe3\x80\x81\"\"\"\n", 3},  // U+3001
        {"x = \"\"\"\\\xc3\xa9\"\"\"\n", 1},              // an escape of a non-ASCII character
        // Valid: the same characters in strings and comments, keys and arrays of every form.
        {"[a]\nb = 1\n[[c]]\n[\"d\"]\n['e']\n[ f . g ]\n", 0},
        {"x = [\n[+1], [ {a = 1} ],\n]\n", 0},
        {"# \xc3\xa9 [!]\nx = 'a[!]' # \xcc\xaa\n", 0},
        {"x = \"\xc3\xa9\\\"[!]\"\n\"\xc3\xa9\" = 1\n", 0},
        {"x = '''\n\xcc\xaa\n[!]'''\n", 0},
        {"x = \"\"\"a\\\n  b \xcc\xaa\"\"\"\"\"\n", 0},  // only the first character is tested
        {"x = \"\"\"a\\\n  \xe3\x80\x80\"\"\"\n", 0},    // U+3000 is whitespace to the parser
        {"x = \"\"\"\\n\xcc\xaa\"\"\"\n", 0},            // an ordinary escape
        {"x = \"\"\"\\\\\xcc\xaa\"\"\"\n", 0},
    };
    for (const Case& c : cases) {
        const std::optional<TomlHazard> hazard = findTomlParserHazard(c.text);
        if (c.line == 0) {
            EXPECT_FALSE(hazard) << c.text << ": " << hazard->what;
        } else {
            ASSERT_TRUE(hazard) << c.text;
            EXPECT_EQ(hazard->line, c.line) << c.text;
        }
    }
}

TEST(BuilderTomlGuard, TheUntestableCodePointsAreExactlyTheParsersGaps) {
    for (char32_t c : {0xA1u, 0x32Au, 0x499u, 0x2C5Eu, 0x3001u, 0x3057u, 0xFB26u, 0xFEFEu})
        EXPECT_TRUE(whitespaceTestUndefined(c)) << std::hex << static_cast<uint32_t>(c);
    for (char32_t c :
         {0x20u, 0xA0u, 0x49Au, 0x1680u, 0x2000u, 0x2C5Du, 0x3000u, 0x3058u, 0xFB25u, 0xFEFFu, 0x10000u})
        EXPECT_FALSE(whitespaceTestUndefined(c)) << std::hex << static_cast<uint32_t>(c);
}

}  // namespace
}  // namespace halvorn::builder
