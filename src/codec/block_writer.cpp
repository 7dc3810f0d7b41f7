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
    pending_ = bytes;
    pendingCount_ = count;
}

void TokenWriter::flushLiterals() {
    const uint8_t* bytes = pending_;
    size_t count = pendingCount_;
    pendingCount_ = 0;
    while (count > 0) {
        uint64_t run = std::min<uint64_t>(count, maxFieldValue(kLiteralCount));
        put(kLiteralTag, kLiteralTagBits);
        prefixed(kLiteralCount, static_cast<uint32_t>(run - kLiteralCount.added));
        size_t n = static_cast<size_t>(run);
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            uint32_t word;
            std::memcpy(&word, bytes + i, 4);
            put(word, 32);
        }
        for (; i < n; ++i) put(bytes[i], 8);
        bytes += n;
        count -= n;
    }
}

void TokenWriter::match(size_t length, size_t distance) {
    flushLiterals();
    while (length > 0) {
        // A piece never leaves fewer than kMinMatch bytes behind it.
        uint64_t piece = std::min<uint64_t>(length, maxFieldValue(kMatchLength) - kMinMatch);
        if (piece < length && length - piece < kMinMatch) piece -= kMinMatch;
        put(kMatchTag, kLongTagBits);
        prefixed(kMatchLength, static_cast<uint32_t>(piece - kMatchLength.added));
        prefixed(kMatchDistance, static_cast<uint32_t>(distance - kMatchDistance.added));
        length -= static_cast<size_t>(piece);
    }
}

void TokenWriter::repeat(uint8_t byte, size_t count) {
    flushLiterals();
    while (count > 0) {
        uint64_t piece = std::min<uint64_t>(count, maxFieldValue(kRepeatCount) - kMinRepeat);
        if (piece < count && count - piece < kMinRepeat) piece -= kMinRepeat;
        put(kRepeatTag, kLongTagBits);
        put(byte, 8);
        prefixed(kRepeatCount, static_cast<uint32_t>(piece - kRepeatCount.added));
        count -= static_cast<size_t>(piece);
    }
}

std::vector<uint8_t> TokenWriter::finish() {
    flushLiterals();
    while (count_ > 0) {
        out_.push_back(static_cast<uint8_t>(acc_));
        acc_ >>= 8;
        count_ = count_ > 8 ? count_ - 8 : 0;
    }
    return std::move(out_);
}

}  // namespace halvorn::block
