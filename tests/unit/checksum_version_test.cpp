#include <gtest/gtest.h>

#include <cstdint>

#include "core/checksum.h"
#include "core/string.h"
#include "core/version.h"

namespace halvorn {
namespace {

TEST(BlockChecksum, WordsThenSignedTailThenLength) {
    constexpr uint32_t kStart = 0x79E2BC9Du;
    struct Case {
        const char* data;
        int32_t length;
        uint32_t expected;
    };
    const Case cases[] = {
        {"abc", 3, 0x79E2BDC6u},
        {"", 0, kStart},
        {nullptr, 5, kStart},
        {"abc", -1, kStart},
        // One whole little-endian word: 0x64636261 + 4.
        {"abcd", 4, kStart + 0x64636261u + 4},
        // The tail byte 0xFF counts as -1.
        {"abcd\xFF", 5, kStart + 0x64636261u - 1 + 5},
        // High bytes inside a word are plain unsigned bits.
        {"\xFF\xFF\xFF\xFF", 4, kStart + 0xFFFFFFFFu + 4},
    };
    for (const Case& c : cases) EXPECT_EQ(BlockChecksum(c.data, c.length), c.expected) << c.length;
    EXPECT_EQ(String("abc").checksum(), 0x79E2BDC6u);
    EXPECT_EQ(String("ab\0c", 4).checksum(), BlockChecksum("ab\0c", 4));
}

TEST(CompareVersions, OrderOfVersionTexts) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"2.0b", "2.0a", 1},
        {"1.2", "1.2.0", -1},
        {"", "", 0},
        {nullptr, "", 0},
        {"1.2.3", "1.2.3", 0},
        {".5", "0.5", 0},
        {"0.5", ".6", -1},
        {"v1.2", "1.2", 1},            // a letter anywhere is the text's letter: v against none
        {"1.2 beta", "1.2 alpha", 0},  // only the last letter counts: a against a
        {"10", "9", 1},
        {"1-2", "1.2", 0},
        {"2", "10", -1},
    };
    for (const Case& c : cases) {
        const int result = compareVersions(c.a, c.b);
        const int sign = (result > 0) - (result < 0);
        EXPECT_EQ(sign, c.sign) << (c.a ? c.a : "(null)") << " vs " << c.b;
    }
    // The result is the difference itself where one is found.
    EXPECT_EQ(compareVersions("1.10", "1.7"), 3);
    EXPECT_EQ(compareVersions("2.0c", "2.0a"), 2);
}

}  // namespace
}  // namespace halvorn
