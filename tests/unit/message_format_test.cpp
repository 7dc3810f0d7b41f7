/*
 * Checks how fillMessage puts texts into a printf-style format. A conversion inserts the next
 * argument as text, so its type, width and precision have no effect: "%-08s|" with "v" gives "v|",
 * unpadded. Each table row is one call.
 */
#include "core/message_format.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(FillMessage, ConversionsTakeArgumentsInOrderAndNothingElse) {
    struct Case {
        const char* format;
        std::initializer_list<String> args;
        const char* expected;
    };
    // In "%n%p%s" with one argument, %p takes the "x" because %n uses nothing up, and %s then
    // finds no argument.
    const Case cases[] = {
        {"Insert disk %d in drive %c:", {"2", "D"}, "Insert disk 2 in drive D:"},
        {"100%% of %s", {"C:\\x"}, "100% of C:\\x"},
        {"%5.2f and %ld", {"a", "b"}, "a and b"},
        {"%s %s %s", {"one"}, "one %s %s"},      // arguments used up: left as written
        {"%n%p%s", {"x"}, "%nx%s"},              // %n is never a conversion
        {"trailing %", {"x"}, "trailing %"},
        {"%-08s|", {"v"}, "v|"},
    };
    for (const Case& c : cases) EXPECT_EQ(fillMessage(c.format, c.args), String(c.expected)) << c.format;
}

}  // namespace
}  // namespace halvorn
