// The compressed-block format, described once for the decoder (stub) and the encoder (builder).
//
// A block is an 8-byte header followed by a bit stream:
//
//   offset 0  u32 LE  magic 0x9EC72BA1
//   offset 4  i32 LE  decoded length (never negative)
//   offset 8  ...     tokens; stream bit i is bit (i mod 8) of byte (i div 8), bit 0 = LSB,
//                     and a w-bit field takes its least significant bit from the first stream bit.
//
// Tokens, chosen by their leading bits:
//
//   0      literal run   count c (prefixed integer + 1), then c bytes of 8 bits
//   1 0    match         length m (+4), distance d (+4); copies m bytes from d back, m <= d
//   1 1    repeat        one byte b (8 bits), count r (+3); writes r copies of b
//
// A prefixed integer is a run of 1-bits ended by a 0-bit, then w value bits with
// w = base + step * (number of 1-bits); at most 32 value bits are read even when w is larger.
#pragma once

#include <cstddef>
#include <cstdint>

namespace halvorn::block {

inline constexpr uint32_t kMagic = 0x9EC72BA1u;
inline constexpr size_t kHeaderSize = 8;
// The length field is a signed 32-bit number.
inline constexpr uint32_t kMaxDecodedLength = 0x7FFFFFFFu;
// A prefixed integer never yields more value bits than this.
inline constexpr unsigned kMaxValueBits = 32;

// The widths of one prefixed-integer field and the bias added to its value.
struct PrefixedField {
    unsigned baseWidth;
    unsigned step;
    uint32_t added;
};

inline constexpr PrefixedField kLiteralCount{2, 2, 1};
inline constexpr PrefixedField kMatchLength{2, 1, 4};
inline constexpr PrefixedField kMatchDistance{12, 2, 4};
inline constexpr PrefixedField kRepeatCount{1, 1, 3};

// Token selectors as stream bits: a literal run starts with 0, a match with 1,0 and a repeat with 1,1.
// Read as a two-bit field (first bit least significant), a match is 0b01 and a repeat 0b11.
inline constexpr unsigned kLiteralTag = 0;
inline constexpr unsigned kLiteralTagBits = 1;
inline constexpr unsigned kMatchTag = 0b01;
inline constexpr unsigned kRepeatTag = 0b11;
inline constexpr unsigned kLongTagBits = 2;

// The largest token length an encoder can express in each field: the value must fit 32 bits.
inline constexpr uint64_t maxFieldValue(const PrefixedField& field) {
    return uint64_t{0xFFFFFFFFu} + field.added;
}

// The number of prefix 1-bits an encoder needs for a raw field value (bias already removed):
// the smallest count whose width holds the value, never wider than 32 bits.
inline constexpr unsigned prefixOnes(const PrefixedField& field, uint32_t raw) {
    unsigned ones = 0;
    unsigned width = field.baseWidth;
    while (width < kMaxValueBits && (raw >> width) != 0) {
        ++ones;
        width += field.step;
    }
    return ones;
}

// Stream bits of one prefixed integer holding `raw` (prefix, its terminating 0 and the value bits).
inline constexpr unsigned prefixedBits(const PrefixedField& field, uint32_t raw) {
    unsigned ones = prefixOnes(field, raw);
    unsigned width = field.baseWidth + field.step * ones;
    return ones + 1 + (width < kMaxValueBits ? width : kMaxValueBits);
}

}  // namespace halvorn::block
