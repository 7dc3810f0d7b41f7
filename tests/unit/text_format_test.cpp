// Our printf-style formatter against the C library's own snprintf (glibc natively, the C99 printf
// of the Windows runtime under Wine): same text, same cut to the buffer, same returned length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/string.h"
#include "core/text_format.h"

namespace halvorn {
namespace {

// Formats with both writers into every buffer size that cuts somewhere interesting and compares.
template <typename Ours, typename Theirs>
void expectSame(const char* where, Ours ours, Theirs theirs) {
    char reference[4096];
    const int length = theirs(reference, sizeof reference);
    ASSERT_GE(length, 0) << where;
    ASSERT_LT(length, static_cast<int>(sizeof reference)) << where;
    const size_t full = static_cast<size_t>(length);
    for (size_t size : {full + 1, full + 8, full, full / 2, size_t{1}, size_t{0}}) {
        char expected[4096];
        char actual[4096];
        std::memset(expected, '#', sizeof expected);
        std::memset(actual, '#', sizeof actual);
        EXPECT_EQ(theirs(expected, size), length) << where;
        EXPECT_EQ(ours(actual, size), length) << where << " size " << size;
        EXPECT_EQ(0, std::memcmp(expected, actual, full + 8))
            << where << " size " << size << "\n ours:   " << std::string(actual, std::min(size, full))
            << "\n theirs: " << std::string(expected, std::min(size, full));
    }
    // Counting only, as String::format does first.
    EXPECT_EQ(ours(nullptr, 0), length) << where;
}

#define HALVORN_STR2(x) #x
#define HALVORN_STR(x) HALVORN_STR2(x)
#define EXPECT_SAME(...)                                                            \
    expectSame(                                                                     \
        __FILE__ ":" HALVORN_STR(__LINE__),                                         \
        [&](char* out, size_t size) { return formatInto(out, size, __VA_ARGS__); }, \
        [&](char* out, size_t size) { return std::snprintf(out, size, __VA_ARGS__); })

TEST(TextFormat, IntegersMatchTheCLibraryInEveryFormTheEngineUses) {
    EXPECT_SAME("plain text, 100%% sure");
    EXPECT_SAME("%d|%i|%u|%x|%X|%o", 42, -42, 42u, 0xBEEFu, 0xBEEFu, 8u);
    EXPECT_SAME("%d|%d|%u|%x", INT_MIN, INT_MAX, UINT_MAX, UINT_MAX);
    EXPECT_SAME("%lld|%lld|%llu|%llX", LLONG_MIN, LLONG_MAX, ULLONG_MAX, 0x0123456789ABCDEFull);
    EXPECT_SAME("%ld|%lu|%lx", LONG_MIN, ULONG_MAX, 0x7FFFFFFFul);
    EXPECT_SAME("%hhd|%hhu|%hd|%hu|%hhx", 300, 300, 70000, 70000, -1);
    EXPECT_SAME("%zu|%zd|%zx|%jd|%ju|%td|%tu", SIZE_MAX, static_cast<ptrdiff_t>(-5), size_t{0xABC},
                INTMAX_MIN, UINTMAX_MAX, static_cast<ptrdiff_t>(-7), size_t{7});
    EXPECT_SAME("%" PRIuPTR " (0x%08" PRIXPTR ")", UINTPTR_MAX, uintptr_t{0x1234});
    EXPECT_SAME("[%5d][%-5d][%05d][%+d][% d][%+d][% d][%+05d][%-+5d]", 42, 42, -42, 42, 42, -42, -42, 42, 42);
    EXPECT_SAME("[%.3d][%.0d][%.0u][%5.0d][%-8.3d][%.10lld]", 7, 0, 0u, 0, -7, -123LL);
    // Forms the compiler warns about but C99 defines: the formatter must still agree.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    EXPECT_SAME("[%08.3d][%-05d]", -7, 12);
#pragma GCC diagnostic pop
    EXPECT_SAME("[%#o][%#o][%#x][%#X][%#x][%#5.3x][%#08x][%#-8x]", 0u, 8u, 255u, 255u, 0u, 1u, 255u, 255u);
    EXPECT_SAME("[%04X%04X][%08X][%02d:%02d][%04d]", 0x409u, 0x4E4u, 0xDEADu, 7, 30, 2026);
    EXPECT_SAME("[%*d][%-*d][%*d][%.*d][%.*d][%*.*d]", 6, 1, 6, 1, -6, 1, 4, 1, -4, 1, 8, 3, 1);
}

TEST(TextFormat, TextsCharactersAndPercentSignsMatchTheCLibrary) {
    EXPECT_SAME("[%s][%10s][%-10s|][%.2s][%.0s][%5.1s]", "text", "text", "text", "text", "text", "text");
    EXPECT_SAME("[%.*s][%.*s][%*s]", 3, "abcdef", -1, "abc", -4, "ab");
    const char unterminated[3] = {'a', 'b', 'c'};  // a precision never reads past its count
    EXPECT_SAME("[%.3s]", unterminated);
    EXPECT_SAME("[%c][%3c][%-3c][%c]", 'x', 'y', 'z', 0xE9);
    EXPECT_SAME("[%%][%s]", "%d");
    EXPECT_SAME("%s", std::string(3000, 'w').c_str());
    EXPECT_SAME("Vector<%.*s>[%d]\r\nmax_index = %d", 6, "String", 9, 8);
}

TEST(TextFormat, NullTextsAndNullCharactersWriteWhatTheWindowsRuntimeWrites) {
    // The Windows runtime's C99 printf cuts "(null)" like any text; glibc prints nothing below six.
    char out[64];
    const char* none = nullptr;
    EXPECT_EQ(formatInto(out, sizeof out, "[%s][%8s][%-7s|]", none, none, none), 28);
    EXPECT_STREQ(out, "[(null)][  (null)][(null) |]");
    EXPECT_EQ(formatInto(out, sizeof out, "[%.3s][%.0s]", none, none), 7);
    EXPECT_STREQ(out, "[(nu][]");
    // A zero character is written and counted.
    EXPECT_EQ(formatInto(out, sizeof out, "a%cb", 0), 3);
    EXPECT_EQ(0, std::memcmp(out, "a\0b", 4));
}

TEST(TextFormat, FixedPointMatchesTheCLibraryDigitForDigit) {
    EXPECT_SAME("[%f][%.0f][%.1f][%.2f][%.6f][%.*f]", 3.14159, 2.5, 0.25, 1.005, -0.0, 3, 1.0005);
    EXPECT_SAME("[%.0f][%.0f][%.0f][%.0f][%.1f][%.1f]", 0.5, 1.5, 2.5, -0.5, 0.05, 0.15);
    EXPECT_SAME("[%.2f KB][%.2f MB][%.1f][%.1f]", 1536.0 / 1024, 10.0 / 3, 22.0, 2200 / 100.0);
    EXPECT_SAME("[%10.3f][%-10.3f|][%010.3f][%+.2f][% .2f][%+010.1f][%#.0f][%#.0f]", 3.14159, 3.14159,
                -3.14159, 2.0, 2.0, -0.5, 3.0, 0.0);
    EXPECT_SAME("[%f][%.0f][%.3f]", DBL_MAX, -DBL_MAX, 1e22);
    EXPECT_SAME("[%.20f][%.60f][%.1100f]", DBL_MIN, 0.1, DBL_TRUE_MIN);
    EXPECT_SAME("[%.1074f][%.1200f]", DBL_TRUE_MIN, 1.0 / 3);
    EXPECT_SAME("[%.2f][%.0f][%.3f]", 999.995, 9.5, 0.9995);
    EXPECT_SAME("[%f][%F][%-6f|][%+f][%08f]", INFINITY, INFINITY, -INFINITY, INFINITY, -INFINITY);
}

TEST(TextFormat, FormsWhereTheRuntimesDifferFollowTheWindowsRuntimeOrC99) {
    // Where glibc and the Windows runtime disagree, the stub keeps what it showed before.
    const bool wide = sizeof(void*) == 8;
    const struct {
        String actual;
        const char* expected;
    } cases[] = {
        {String::formatted("[%f][%+f][%F]", NAN, -NAN, -NAN), "[nan][+nan][NAN]"},
        {String::formatted("[%6.1f|][%-5f|]", -NAN, NAN), "[   nan|][nan  |]"},
        {String::formatted("[%p][%p]", reinterpret_cast<void*>(0xabcdef), nullptr),
         wide ? "[0000000000abcdef][0000000000000000]" : "[00abcdef][00000000]"},
        {String::formatted("[%10p][%-8p|]", reinterpret_cast<void*>(0xabc), reinterpret_cast<void*>(0xabc)),
         "[       abc][abc     |]"},
        // C99 (and glibc) here: '#' makes the one digit of an octal zero under a zero precision.
        {String::formatted("[%#.0o]", 0u), "[0]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(TextFormat, FixedPointRoundsLikeTheCLibraryOverManyValuesAndPrecisions) {
    // Bit patterns from a small generator cover every exponent; the precisions cover every cut.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 2000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        uint64_t bits = state;
        // Most values within the range a setup shows (sizes, versions), some anywhere.
        if (i % 4 != 0)
            bits = (bits & 0x800FFFFFFFFFFFFFull) | (static_cast<uint64_t>(1023 - 30 + i % 70) << 52);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isnan(value)) continue;
        const int precision = i % 25;
        EXPECT_SAME("%.*f", precision, value);
    }
    for (int k = 0; k < 2000; ++k) EXPECT_SAME("%.2f|%.1f|%.0f", k / 1000.0, k / 100.0, k / 8.0);
}

TEST(TextFormat, StringFormattingGoesThroughTheFormatter) {
    EXPECT_EQ(String::formatted("%s=%lld (%.2f)", "size", -9223372036854775807LL - 1, 0.125),
              "size=-9223372036854775808 (0.12)");
    EXPECT_EQ(String::fromSize(1536), "1.50 KB");
    EXPECT_EQ(String::fromDouble(1.0 / 3, 4), "0.3333");
}

}  // namespace
}  // namespace halvorn
