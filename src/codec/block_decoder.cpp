#include "codec/block_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "codec/block_format.h"

namespace halvorn {

static_assert(std::endian::native == std::endian::little, "the bit reader loads little-endian words");

namespace {

using block::PrefixedField;

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Reads the token stream through a 64-bit window taken at the current bit position. Positions
// are 64-bit so that 8 times a block length never overflows on 32-bit targets.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size)
        : data_(data), size_(size), total_(uint64_t{size} * 8), pos_(uint64_t{block::kHeaderSize} * 8) {}

    uint64_t position() const { return pos_; }
    uint64_t remaining() const { return total_ - pos_; }
    void skip(uint64_t bits) { pos_ += bits; }

    // The stream bits from the current position, the first one in bit 0. At least 57 of them are
    // meaningful; bits past the end of the block read as 0.
    uint64_t peek() const {
        size_t byte = static_cast<size_t>(pos_ >> 3);
        uint64_t word = 0;
        if (size_ - byte >= 8) {
            word = load64(data_ + byte);
        } else {
            for (size_t i = 0; byte + i < size_; ++i) word |= uint64_t{data_[byte + i]} << (8 * i);
        }
        return word >> (pos_ & 7);
    }

    // A field of 1 to 32 bits.
    bool readBits(unsigned width, uint64_t& value) {
        if (remaining() < width) return false;
        value = peek() & ((uint64_t{1} << width) - 1);
        pos_ += width;
        return true;
    }

    bool readPrefixed(const PrefixedField& field, uint64_t& value) {
        if (remaining() < 2) return false;
        // Usually the prefix, its end and the value all lie in one window.
        const uint64_t window = peek();
        const unsigned ones = static_cast<unsigned>(std::countr_one(window));
        if (ones <= 8) {
            const unsigned width = std::min(field.baseWidth + field.step * ones, block::kMaxValueBits);
            const unsigned used = ones + 1 + width;
            if (used <= 57 && remaining() >= used) {
                value = ((window >> (ones + 1)) & ((uint64_t{1} << width) - 1)) + field.added;
                pos_ += used;
                return true;
            }
        }
        return readLongPrefixed(field, value);
    }

    bool readLongPrefixed(const PrefixedField& field, uint64_t& value) {
        uint64_t ones = 0;
        for (;;) {
            unsigned run = static_cast<unsigned>(std::countr_one(peek()));
            pos_ += run;
            ones += run;
            if (run < 56) break;  // the window held the end of the prefix (or of the stream)
        }
        // A prefix cut off by the end of the stream leaves no value bits to read.
        if (remaining() == 0) return false;
        pos_ += 1;
        uint64_t width = field.baseWidth + field.step * std::min<uint64_t>(ones, block::kMaxValueBits);
        if (!readBits(static_cast<unsigned>(std::min<uint64_t>(width, block::kMaxValueBits)), value))
            return false;
        value += field.added;
        return true;
    }

    // Copies `count` whole bytes of the stream starting at the current position; the caller has
    // checked that 8 * count bits remain, and `dst` may take 8 bytes even when `count` is less.
    void copyBytes(uint8_t* dst, size_t count) {
        size_t byte = static_cast<size_t>(pos_ >> 3);
        unsigned shift = static_cast<unsigned>(pos_ & 7);
        const uint8_t* src = data_ + byte;
        if (count <= 8 && byte + 9 <= size_) {
            // A short run as one word; the output has slack for the bytes beyond `count`.
            uint64_t v = load64(src) >> shift;
            if (shift != 0) v |= uint64_t{src[8]} << (64 - shift);
            std::memcpy(dst, &v, 8);
        } else if (shift == 0) {
            std::memcpy(dst, src, count);
        } else {
            // Each output byte straddles two input bytes; the last one reads byte `count`, which
            // exists because the run ends inside it.
            size_t i = 0;
            for (; i + 8 <= count && byte + i + 9 <= size_; i += 8) {
                uint64_t v = (load64(src + i) >> shift) | (uint64_t{src[i + 8]} << (64 - shift));
                std::memcpy(dst + i, &v, 8);
            }
            for (; i < count; ++i)
                dst[i] = static_cast<uint8_t>((src[i] >> shift) | (src[i + 1] << (8 - shift)));
        }
        pos_ += uint64_t{count} * 8;
    }

private:
    const uint8_t* data_;
    size_t size_;
    uint64_t total_;
    uint64_t pos_;
};

// Extra bytes kept past the output so that short matches can be copied as two 8-byte words.
constexpr size_t kSlack = 16;
constexpr size_t kRoomStep = size_t{64} << 10;
// Matches up to this length are copied inline.
constexpr size_t kInlineCopy = 128;

// What is reserved before the stream has shown what it produces: a block announcing far more than
// its size could plausibly expand to gets the rest only as its tokens really produce it.
size_t initialReserve(size_t wanted, size_t blockLength) {
    uint64_t bound = std::max<uint64_t>(uint64_t{64} << 10, uint64_t{blockLength} * 8);
    return static_cast<size_t>(std::min<uint64_t>(wanted, bound));
}

}  // namespace

bool DecompressBlock(const uint8_t* block, size_t length, std::vector<uint8_t>& out) {
    out.clear();
    if (block == nullptr || length < block::kHeaderSize) return false;
    if (load32(block) != block::kMagic) return false;
    int32_t announced = static_cast<int32_t>(load32(block + 4));
    if (announced < 0) return false;
    const size_t wanted = static_cast<size_t>(announced);

    // `room` bytes of output are available; the vector carries kSlack more behind them. The room
    // grows a step at a time, so that the vector's zero-filling happens just ahead of the writes
    // while the bytes are still in the cache.
    out.reserve(initialReserve(wanted, length) + kSlack);
    size_t room = 0;
    out.resize(kSlack);
    uint8_t* dst = out.data();
    size_t produced = 0;
    auto makeRoom = [&](size_t count) {
        if (count <= room - produced) return;
        room = std::min(wanted, std::max(produced + count, room + kRoomStep));
        out.resize(room + kSlack);
        dst = out.data();
    };

    BitReader in(block, length);
    bool ok = true;
    while (produced < wanted) {
        // Too few bits for a tag and a field: any token would fail on its first field.
        if (in.remaining() < 2) {
            ok = false;
            break;
        }
        const uint64_t tag = in.peek();
        uint64_t value = 0;
        if ((tag & 1) == block::kLiteralTag) {
            in.skip(block::kLiteralTagBits);
            if (!in.readPrefixed(block::kLiteralCount, value) || value > wanted - produced ||
                in.remaining() / 8 < value) {
                ok = false;
                break;
            }
            size_t count = static_cast<size_t>(value);
            makeRoom(count);
            in.copyBytes(dst + produced, count);
            produced += count;
        } else if ((tag & 3) == block::kMatchTag) {
            in.skip(block::kLongTagBits);
            uint64_t distance = 0;
            if (!in.readPrefixed(block::kMatchLength, value) ||
                !in.readPrefixed(block::kMatchDistance, distance) || distance > produced ||
                value > distance || value > wanted - produced) {
                ok = false;
                break;
            }
            size_t count = static_cast<size_t>(value);
            makeRoom(count);
            uint8_t* to = dst + produced;
            const uint8_t* from = to - static_cast<size_t>(distance);
            if (count <= kSlack) {
                // Both words are loaded before either is stored: the source may run into the
                // destination beyond `count`, which only the slack sees.
                uint64_t a = load64(from), b = load64(from + 8);
                std::memcpy(to, &a, 8);
                std::memcpy(to + 8, &b, 8);
            } else if (count <= kInlineCopy) {
                // Most longer matches are short too: copied here in pairs of words rather than by
                // a call into the C runtime, whose copy is slow to start (and slower still under
                // Wine). The source ends at or before the destination starts (count <= distance),
                // so a pair read past `count` only feeds the slack.
                for (size_t i = 0; i < count; i += kSlack) {
                    uint64_t a = load64(from + i), b = load64(from + i + 8);
                    std::memcpy(to + i, &a, 8);
                    std::memcpy(to + i + 8, &b, 8);
                }
            } else {
                std::memcpy(to, from, count);
            }
            produced += count;
        } else {
            in.skip(block::kLongTagBits);
            uint64_t byte = 0;
            if (!in.readBits(8, byte) || !in.readPrefixed(block::kRepeatCount, value) ||
                value > wanted - produced) {
                ok = false;
                break;
            }
            size_t count = static_cast<size_t>(value);
            makeRoom(count);
            std::memset(dst + produced, static_cast<int>(byte), count);
            produced += count;
        }
    }
    if (!ok) {
        out.clear();
        return false;
    }
    out.resize(wanted);
    return true;
}

bool DecompressInPlace(std::vector<uint8_t>& buffer) {
    std::vector<uint8_t> decoded;
    if (!DecompressBlock(buffer.data(), buffer.size(), decoded)) return false;
    buffer.swap(decoded);
    return true;
}

}  // namespace halvorn
