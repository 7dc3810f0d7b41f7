/*
 * Turns a parser's tokens into the block's bit stream. The constructor emits the header; every
 * later field passes through put, which gathers bits and moves them out in 32-bit words. Literals
 * are held back as a pointer and count until a match, a repeat or finish flushes them, so finish
 * must come last.
 */
#include "codec/block_writer.h"

#include <algorithm>
#include <cstring>

namespace halvorn::block {

TokenWriter::TokenWriter(size_t inputSize) {
    // Incompressible input costs 9 bits a byte at the most, plus the header.
    out_.reserve(kHeaderSize + inputSize + inputSize / 8 + 16);
    put(kMagic, 32);
    put(static_cast<uint32_t>(inputSize), 32);
}

void TokenWriter::put(uint64_t value, unsigned width) {
    // Fewer than 32 bits wait here between calls, so 32 more fit; bits of value above width would
    // corrupt the next field.
    acc_ |= value << count_;
    count_ += width;
    if (count_ >= 32) {
        uint32_t word = static_cast<uint32_t>(acc_);
        size_t at = out_.size();
        out_.resize(at + 4);
        std::memcpy(out_.data() + at, &word, 4);
        acc_ >>= 32;
        count_ -= 32;
    }
}

void TokenWriter::prefixed(const PrefixedField& field, uint32_t raw) {
    unsigned ones = prefixOnes(field, raw);
    unsigned width = std::min(field.baseWidth + field.step * ones, kMaxValueBits);
    // Raw 9 with kLiteralCount needs one 1-bit: width grows from 2 to 4, giving 1,0 and then 9 in
    // four bits.
    put((uint64_t{1} << ones) - 1, ones + 1);  // the 1-bits and their terminating 0
    put(raw, width);
}

void TokenWriter::literals(const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    if (pendingCount_ > 0 && pending_ + pendingCount_ == bytes) {
        pendingCount_ += count;
        return;
    }
    flushLiterals();
    // Only the pointer is kept, so the input must stay alive and unchanged until the flush.
    pending_ = bytes;
    pendingCount_ = count;
}

// A block holds less than 2^31 bytes, so every run, match and repeat fits one token: no field
// ever needs more than the 32 value bits a prefixed integer can carry.
static_assert(kMaxDecodedLength <= maxFieldValue(kLiteralCount) &&
              kMaxDecodedLength <= maxFieldValue(kMatchLength) &&
              kMaxDecodedLength <= maxFieldValue(kRepeatCount));

void TokenWriter::flushLiterals() {
    if (pendingCount_ == 0) return;
    put(kLiteralTag, kLiteralTagBits);
    prefixed(kLiteralCount, static_cast<uint32_t>(pendingCount_ - kLiteralCount.added));
    const uint8_t* bytes = pending_;
    size_t i = 0;
    for (; i + 4 <= pendingCount_; i += 4) {
        uint32_t word;
        std::memcpy(&word, bytes + i, 4);
        put(word, 32);
    }
    for (; i < pendingCount_; ++i) put(bytes[i], 8);
    pendingCount_ = 0;
}

void TokenWriter::match(size_t length, size_t distance) {
    // Waiting literals precede this match in the input, so they must enter the stream first.
    flushLiterals();
    put(kMatchTag, kLongTagBits);
    prefixed(kMatchLength, static_cast<uint32_t>(length - kMatchLength.added));
    prefixed(kMatchDistance, static_cast<uint32_t>(distance - kMatchDistance.added));
}

void TokenWriter::repeat(uint8_t byte, size_t count) {
    flushLiterals();
    put(kRepeatTag, kLongTagBits);
    put(byte, 8);
    prefixed(kRepeatCount, static_cast<uint32_t>(count - kRepeatCount.added));
}

std::vector<uint8_t> TokenWriter::finish() {
    flushLiterals();
    while (count_ > 0) {
        out_.push_back(static_cast<uint8_t>(acc_));
        acc_ >>= 8;
        // Clamped because the unsigned count would wrap: 11 bits left give two bytes, the second
        // padded with zeros.
        count_ = count_ > 8 ? count_ - 8 : 0;
    }
    return std::move(out_);
}

}  // namespace halvorn::block
