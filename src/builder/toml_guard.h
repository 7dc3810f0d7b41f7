// A check of project text before the TOML parser sees it. The parser of Debian 12 (toml++ 3.3.0)
// fails an assertion on a table header whose key starts with anything but a bare-key character or
// a quote ("[!]", "[\x01]"), and runs into undefined behaviour when its non-ASCII whitespace test
// meets some code points (U+00A1..U+0499, U+2C5E..U+3057 but U+3000, U+FB26..U+FEFE): wherever it tests for
// whitespace, i.e. outside strings and comments, and in a multi-line basic string right after a
// backslash or after the blanks a line-ending backslash skips. None of these is valid TOML, so the
// check refuses nothing the parser would accept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorn::builder {

struct TomlHazard {
    int line = 0;  // from 1
    std::string what;
};

std::optional<TomlHazard> findTomlParserHazard(std::string_view text);

// Whether the parser's whitespace test of `c` is undefined (the ranges above).
bool whitespaceTestUndefined(char32_t c);

}  // namespace halvorn::builder
