// Decoding of compressed blocks: hand-assembled streams, so these tests do not lean on the encoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_format.h"

namespace halvorn {
namespace {

using Bytes = std::vector<uint8_t>;

// Digits must come in pairs: each step takes two characters, and after an odd last digit `p` would
// step past the terminator.
Bytes fromHex(const char* hex) {
    Bytes out;
    for (const char* p = hex; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoul(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Writes a block bit by bit in stream order, independent of the encoder's writer.
class StreamBuilder {
public:
    // Magic and length go out low byte first, eight bytes in all, so the first token starts on a
    // byte boundary. The cast lets a test announce -1 as FF FF FF FF.
    explicit StreamBuilder(int32_t announced, uint32_t magic = block::kMagic) {
        for (int i = 0; i < 4; ++i) bits(8, (magic >> (8 * i)) & 0xFF);
        for (int i = 0; i < 4; ++i) bits(8, (static_cast<uint32_t>(announced) >> (8 * i)) & 0xFF);
    }
    StreamBuilder& bits(unsigned width, uint64_t value) {
        for (unsigned i = 0; i < width; ++i) {
            // Bits fill a byte from its low end, so bits(2, 0b01) puts 1 into the stream first,
            // then 0. A zero byte is opened only when a bit needs it, which leaves the unused high
            // bits of the last byte 0.
            if (count_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(1u << (count_ % 8));
            ++count_;
        }
        return *this;
    }
    // A prefixed integer with an explicit number of prefix 1-bits; `raw` excludes the bias.
    StreamBuilder& prefixed(const block::PrefixedField& f, unsigned ones, uint64_t raw) {
        for (unsigned i = 0; i < ones; ++i) bits(1, 1);
        bits(1, 0);
        unsigned width = f.baseWidth + f.step * ones;
        return bits(width > 32 ? 32 : width, raw);
    }
    StreamBuilder& prefixedValue(const block::PrefixedField& f, uint64_t value) {
        // `value` must not be below the bias, since the subtraction is unsigned. The loop then
        // takes the shortest prefix whose width holds the rest: a repeat count of 5 has bias 3, so
        // raw 2 needs two bits and gets one prefix 1-bit.
        uint64_t raw = value - f.added;
        unsigned ones = 0;
        while (f.baseWidth + f.step * ones < 32 && (raw >> (f.baseWidth + f.step * ones)) != 0) ++ones;
        return prefixed(f, ones, raw);
    }
    StreamBuilder& literals(const std::string& text) {
        // A single 0 bit marks a literal run. Matches begin with 1, 0 and repeats with 1, 1, so
        // two bits at most tell the tokens apart.
        bits(1, 0).prefixedValue(block::kLiteralCount, text.size());
        for (unsigned char c : text) bits(8, c);
        return *this;
    }
    StreamBuilder& match(uint64_t length, uint64_t distance) {
        return bits(2, 0b01)
            .prefixedValue(block::kMatchLength, length)
            .prefixedValue(block::kMatchDistance, distance);
    }
    StreamBuilder& repeat(uint8_t byte, uint64_t count) {
        return bits(2, 0b11).bits(8, byte).prefixedValue(block::kRepeatCount, count);
    }
    const Bytes& block() const { return bytes_; }

private:
    Bytes bytes_;
    uint64_t count_ = 0;
};

bool decode(const Bytes& block, Bytes& out) {
    return DecompressBlock(block.data(), block.size(), out);
}

TEST(BlockDecoder, DecodesTheReferenceBlocks) {
    Bytes out;
    // From the low end, 0x18 reads 0 (literal tag), 0 (no prefix), 0 1 (raw 2 plus bias 1: three
    // bytes) and then the low half of 'a'. Each character therefore straddles two bytes.
    ASSERT_TRUE(decode(fromHex("A1 2B C7 9E 03 00 00 00 18 26 36 06"), out));
    EXPECT_EQ(out, bytesOf("abc"));
    // Four literals, then a match of length 4 at distance 4, where both raw values are 0 and give
    // the long stretch of zero bits, then 'x' with raw 1 plus bias 3, so four times.
    ASSERT_TRUE(decode(fromHex("A1 2B C7 9E 0C 00 00 00 1C 26 36 46 16 00 C0 78 02"), out));
    EXPECT_EQ(out, bytesOf("abcdabcdxxxx"));
}

TEST(BlockDecoder, DecodesEveryTokenKind) {
    // Literal runs several prefix steps wide, one that starts off a byte boundary (after a 12-bit
    // repeat token), matches at the edge of overlap and far back, and a long repeat. Each token is
    // written twice: once to measure the output, once into the block that announces it.
    std::string noise;
    // The product is unsigned and wraps; the shift keeps its top byte.
    for (int i = 0; i < 6000; ++i) noise += static_cast<char>((i * 2654435761u) >> 24);
    auto tokens = [&](StreamBuilder& s, std::string& expected) {
        // Distance equal to length is the closest match allowed: the source ends just where the
        // copy begins.
        s.literals("hello").match(5, 5);
        expected += "hellohello";
        s.repeat('z', 3).literals(noise);
        expected += "zzz" + noise;
        s.match(300, 300);
        expected += expected.substr(expected.size() - 300);
        s.match(4, 4099).match(20, 5000);
        // A distance counts back from the end of the output at that token, so the first copy must
        // be appended before the second is looked up.
        expected += expected.substr(expected.size() - 4099, 4);
        expected += expected.substr(expected.size() - 5000, 20);
        s.repeat(0, 100000);
        expected += std::string(100000, '\0');
    };
    StreamBuilder probe(0);
    std::string expected;
    tokens(probe, expected);
    // The length is now known: 10 + 3 + 6000 + 300 + 4 + 20 + 100000 = 106337. `again` must start
    // empty, because the lambda looks up its copies in the string it is given.
    StreamBuilder full(static_cast<int32_t>(expected.size()));
    std::string again;
    tokens(full, again);
    Bytes out;
    ASSERT_TRUE(decode(full.block(), out));
    EXPECT_EQ(out, bytesOf(expected));
}

TEST(BlockDecoder, PrefixedIntegersReadAtMost32ValueBits) {
    // A repeat count with 70 prefix 1-bits (width 71, more than one 64-bit window of prefix):
    // only 32 value bits follow, then the next token.
    StreamBuilder s(9);
    // Raw 5 plus bias 3 gives eight 'q', and the literal makes nine. A decoder that read all 71
    // value bits would swallow the literal token and run out of input.
    s.bits(2, 0b11).bits(8, 'q').prefixed(block::kRepeatCount, 70, 5).literals("!");
    Bytes out;
    ASSERT_TRUE(decode(s.block(), out));
    EXPECT_EQ(out, bytesOf("qqqqqqqq!"));
}

TEST(BlockDecoder, EmptyAndTrailingBits) {
    // The old contents show that a successful decode of nothing still clears the output.
    Bytes out = {1, 2, 3};
    EXPECT_TRUE(decode(StreamBuilder(0).block(), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(decode(StreamBuilder(1).block(), out));

    StreamBuilder s(3);
    // The run already fills the announced three bytes, so decoding stops there and the 23 extra
    // bits are not read as tokens.
    s.literals("abc").bits(23, 0x5A5A5A);
    ASSERT_TRUE(decode(s.block(), out));
    EXPECT_EQ(out, bytesOf("abc"));
}

TEST(BlockDecoder, RejectsDamagedBlocks) {
    struct Case {
        const char* name;
        Bytes block;
    };
    Bytes truncatedRun = StreamBuilder(3).literals("abc").block();
    // The run takes 28 bits: the dropped byte held the high half of 'c', so the last character is
    // incomplete.
    truncatedRun.pop_back();
    Bytes badMagic = fromHex("A1 2B C7 9E 03 00 00 00 18 26 36 06");
    // This block decodes to "abc" above; one flipped bit in the magic is the sole reason to refuse
    // it.
    badMagic[0] ^= 1;
    // Most cases differ little from a valid block: match(5, 4) would read a byte it has yet to
    // write, while match(5, 5) is accepted above. Output beyond the announced length fails the
    // whole block and is not cut to fit.
    const Case cases[] = {
        {"overlapping match", StreamBuilder(9).literals("abcd").match(5, 4).block()},
        {"match before the output", StreamBuilder(8).literals("abc").match(4, 4).block()},
        {"match at the start", StreamBuilder(4).match(4, 4).block()},
        {"stream ends inside a literal run", StreamBuilder(5)
                                                 .literals("ab")
                                                 .bits(1, 0)
                                                 .prefixedValue(block::kLiteralCount, 3)
                                                 .bits(8, 'c')
                                                 .block()},
        {"run that would reach the length is cut", truncatedRun},
        {"output past the length", StreamBuilder(4).literals("ab").literals("cdef").block()},
        {"repeat past the length", StreamBuilder(4).repeat('x', 5).block()},
        {"stream ends before the length", StreamBuilder(10).literals("abc").block()},
        {"stream ends inside a prefix",
         StreamBuilder(9).literals("a").bits(2, 0b11).bits(8, 1).bits(5, 0x1F).block()},
        {"bad magic", badMagic},
        {"negative length", StreamBuilder(-1).literals("a").block()},
        {"shorter than a header", fromHex("A1 2B C7 9E 00 00 00")},
        {"empty", Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        EXPECT_FALSE(decode(c.block, out));
        // Several cases begin with a valid token, so bytes already produced must be dropped on
        // failure.
        EXPECT_TRUE(out.empty());
    }
    Bytes out;
    // The size alone would pass for a header and a token, so the null pointer itself has to be
    // refused.
    EXPECT_FALSE(DecompressBlock(nullptr, 12, out));
}

TEST(BlockDecoder, ReservesOnlyWhatTheInputCanJustify) {
    // 12 bytes that announce 2 GB: fails without reserving the announced length.
    Bytes out;
    Bytes liar = StreamBuilder(0x7FFFFFFF).literals("abc").block();
    EXPECT_EQ(liar.size(), 12u);
    EXPECT_FALSE(decode(liar, out));
    // `out` has not been used before, so its capacity shows what this one failed call reserved.
    // The check must stay ahead of the large decode below.
    EXPECT_LT(out.capacity(), size_t{1} << 20);

    // A small block that really expands far still decodes: the output grows as tokens produce it.
    StreamBuilder big(8 << 20);
    // Each repeat takes 54 bits (2 tag, 8 byte, 22 prefix, 22 value), so 22 bytes with the header
    // expand to 8 MiB. A limit based on a fixed ratio to the input size could wrongly refuse this.
    big.repeat(7, 4 << 20).repeat(9, 4 << 20);
    ASSERT_TRUE(decode(big.block(), out));
    ASSERT_EQ(out.size(), size_t{8} << 20);
    EXPECT_EQ(out.front(), 7);
    EXPECT_EQ(out.back(), 9);
}

TEST(BlockDecoder, InPlaceReplacesOnlyOnSuccess) {
    Bytes buffer = fromHex("A1 2B C7 9E 0C 00 00 00 1C 26 36 46 16 00 C0 78 02");
    ASSERT_TRUE(DecompressInPlace(buffer));
    EXPECT_EQ(buffer, bytesOf("abcdabcdxxxx"));

    // The same tokens with 13 announced instead of 12: the failure shows only once all 12 bytes
    // are decoded, and the buffer must still hold the compressed input.
    Bytes damaged = fromHex("A1 2B C7 9E 0D 00 00 00 1C 26 36 46 16 00 C0 78 02");
    const Bytes before = damaged;
    EXPECT_FALSE(DecompressInPlace(damaged));
    EXPECT_EQ(damaged, before);
}

}  // namespace
}  // namespace halvorn
