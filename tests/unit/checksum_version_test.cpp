/*
 * Pins down the results of the two checksums and of the version comparison with fixed values and
 * with properties that must hold for varied input. The additive block checksum is checked in one
 * call, through String and in pieces through its stream. The CRC-32C is checked against published
 * values, its portable form and a continued calculation, and then against the additive sum on data
 * that the sum cannot tell apart. The version cases check the sign of the result first and its
 * size at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/checksum.h"
#include "core/crc32c.h"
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
    // "abc" has no whole word, so its bytes are added singly: 0x61 + 0x62 + 0x63 + 3 = 0x129, and
    // 0x79E2BC9D + 0x129 = 0x79E2BDC6. No data, null or a negative length gives the start value.
    // Sums wrap at 32 bits, so four 0xFF bytes with length 4 end at the start value plus 3.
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
    // The length decides, not the first zero byte, so the c after it counts too.
    EXPECT_EQ(String("ab\0c", 4).checksum(), BlockChecksum("ab\0c", 4));
}

TEST(BlockChecksum, InPiecesEqualsInOneCall) {
    std::vector<uint8_t> bytes(37);
    // Spreads the values over the full byte range. The first byte is 200, which as a lone tail
    // byte counts as -56, so the sign handling is covered as well.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 97 + 200);
    for (size_t total : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{37}}) {
        const uint32_t whole = BlockChecksum(bytes.data(), static_cast<int32_t>(total));
        // Sizes such as 3 and 5 split words between calls. The stream has to carry the leftover
        // bytes over, or they would be added as tail bytes too early.
        for (size_t piece = 1; piece <= 6; ++piece) {
            BlockChecksumStream stream;
            for (size_t at = 0; at < total; at += piece)
                stream.add(bytes.data() + at, std::min(piece, total - at));
            EXPECT_EQ(stream.value(), whole) << total << " in pieces of " << piece;
        }
    }
}

TEST(Crc32c, KnownValuesPiecesAndBothWaysAgree) {
    EXPECT_EQ(crc32c("123456789", 9), 0xE3069283u);  // the standard check value
    EXPECT_EQ(crc32c("", 0), 0u);
    EXPECT_EQ(crc32c(std::vector<uint8_t>(32, 0).data(), 32), 0x8A9136AAu);  // RFC 3720 B.4
    EXPECT_EQ(crc32c(std::vector<uint8_t>(32, 0xFF).data(), 32), 0x62A8AB43u);
    std::vector<uint8_t> bytes(1000);
    // The shift binds tighter than the xor: i = 8 gives 1048 ^ 1 = 1049, stored as 25.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 ^ i >> 3);
    // Odd starts give unaligned data, and the lengths lie below, at and above eight bytes. The
    // largest pair, 7 + 993, ends exactly at the buffer's 1000 bytes.
    for (size_t start : {0, 1, 3, 7}) {
        for (size_t length : {0, 1, 7, 8, 9, 63, 500, 993}) {
            const uint8_t* p = bytes.data() + start;
            const uint32_t portable = crc32cPortable(p, length);
            EXPECT_EQ(crc32c(p, length), portable) << start << " " << length;
            // The CRC of the first third is handed in as the start for the rest: a length of 500
            // is split into 166 and 334.
            const size_t cut = length / 3;
            EXPECT_EQ(crc32c(p + cut, length - cut, crc32c(p, cut)), portable) << "continued";
        }
    }
    // What the additive checksum misses: two words changing places.
    std::vector<uint8_t> swapped = bytes;
    // Swaps bytes 0 to 3 with 8 to 11. Both are whole words, so the sum keeps the same terms,
    // while a CRC depends on their position.
    std::swap_ranges(swapped.begin(), swapped.begin() + 4, swapped.begin() + 8);
    EXPECT_EQ(BlockChecksum(swapped.data(), 1000), BlockChecksum(bytes.data(), 1000));
    EXPECT_NE(crc32c(swapped.data(), 1000), crc32c(bytes.data(), 1000));
}

TEST(CompareVersions, OrderOfVersionTexts) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Parts compare as numbers, so 10 is above 9. A missing first part counts as 0, but an extra
    // part at the end makes a text greater even if it is 0.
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
        // Reduces the result to -1, 0 or 1, since its size varies with the texts.
        const int sign = (result > 0) - (result < 0);
        EXPECT_EQ(sign, c.sign) << (c.a ? c.a : "(null)") << " vs " << c.b;
    }
    // The result is the difference itself where one is found.
    EXPECT_EQ(compareVersions("1.10", "1.7"), 3);
    // The same holds for letters: c lies two after a.
    EXPECT_EQ(compareVersions("2.0c", "2.0a"), 2);
}

}  // namespace
}  // namespace halvorn
