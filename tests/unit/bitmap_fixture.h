// Small device-independent bitmaps made byte by byte, for the reader's tests and the builder's.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"

namespace halvorn::test {

// A bitmap's bytes (no file header): an info header by default, rows bottom-up (a negative height
// makes them top-down), zero pixels and a zero palette. Shape changes (core, colours, bitFields)
// rebuild the bytes, so they come before pixel edits.
class Dib {
public:
    // The bytes are complete from here on, so a test may use them without any further call.
    Dib(int32_t width, int32_t height, int bits) : width_(width), height_(height), bits_(bits) { build(); }

    // This header has no field for a colour count, so a count given through colours() would resize
    // the palette without the header saying so.
    Dib& core() {
        core_ = true;
        build();
        return *this;
    }
    // With 0 the depth decides: 2^bits entries up to 8 bits and none above. A positive count holds
    // at any depth, which is how a 24-bit bitmap gets its optional palette.
    Dib& colours(int32_t n) {
        colours_ = n;
        build();
        return *this;
    }
    // Three 4-byte masks follow the 40-byte header, so the palette and the rows start 12 bytes
    // later.
    Dib& bitFields() {
        bitFields_ = true;
        build();
        return *this;
    }
    // Colours are 0x00BBGGRR, stored B, G, R.
    Dib& paletteEntry(int32_t i, uint32_t colour) {
        // Three bytes are written. In a 4-byte entry the fourth stays zero; a core entry has just
        // these three.
        const size_t at = static_cast<size_t>(headerSize() + i * entrySize());
        put(at, colour);
        return *this;
    }
    // For 24 and 32 bits only: three bytes are written whatever the depth. Row 0 is the first row
    // in memory, which is the bottom one unless the height is negative.
    Dib& pixel(int32_t x, int32_t row, uint32_t colour) {
        put(rowAt(row) + static_cast<size_t>(x * bits_ / 8), colour);
        return *this;
    }
    Dib& index(int32_t x, int32_t row, uint8_t value) {
        uint8_t& b = bytes_[rowAt(row) + static_cast<size_t>(x * bits_ / 8)];
        if (bits_ == 8) b = value;
        // Even x takes the high nibble and odd x the low one, and the neighbour's half is kept:
        // value 0xA at x = 1 turns 0x00 into 0x0A. The value must stay below 16.
        if (bits_ == 4) b = static_cast<uint8_t>(x % 2 == 0 ? (b & 0x0F) | (value << 4) : (b & 0xF0) | value);
        // Bits are only ever set, so a 0 does not clear an earlier 1. x = 9 sets 0x40 in the row's
        // second byte.
        if (bits_ == 1 && value) b = static_cast<uint8_t>(b | (0x80 >> (x % 8)));
        return *this;
    }
    // Both setters write little-endian at a plain byte offset and leave the shape members alone. A
    // header can thus be made to contradict its data, until a shape change rebuilds everything.
    void set16(size_t at, uint32_t v) {
        bytes_[at] = static_cast<uint8_t>(v);
        bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void set32(size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // n must not exceed the current size, since the unsigned subtraction would wrap.
    void truncate(size_t n) { bytes_.resize(bytes_.size() - n); }
    void keep(size_t n) { bytes_.resize(n); }
    // Afterwards all offsets are 14 bytes off, so header and pixel edits must come before this.
    void prependFileHeader() {
        const std::vector<uint8_t> file = fileBytes();
        bytes_ = file;
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    String string() const {
        // The length is passed because the data is full of zero bytes.
        return String(reinterpret_cast<const char*>(bytes_.data()), static_cast<int32_t>(bytes_.size()));
    }
    // The .bmp file: "BM", the file's size, two zero words, the rows' offset, then the bytes.
    std::vector<uint8_t> fileBytes() const {
        std::vector<uint8_t> f = {'B', 'M'};
        auto add32 = [&f](uint32_t v) {
            for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        add32(static_cast<uint32_t>(14 + bytes_.size()));
        add32(0);
        // The offset follows from the shape, not from the bytes present. A 2 x 2 bitmap at 24 bits
        // gives 14 + 40 = 54, in a file of 70 bytes.
        add32(static_cast<uint32_t>(14 + headerSize() + paletteEntries() * entrySize()));
        f.insert(f.end(), bytes_.begin(), bytes_.end());
        return f;
    }
    String fileString() const {
        const std::vector<uint8_t> f = fileBytes();
        return String(reinterpret_cast<const char*>(f.data()), static_cast<int32_t>(f.size()));
    }

private:
    int32_t headerSize() const { return core_ ? 12 : bitFields_ ? 52 : 40; }
    int32_t entrySize() const { return core_ ? 3 : 4; }
    int32_t paletteEntries() const {
        if (colours_ > 0) return colours_;
        return bits_ <= 8 ? (1 << bits_) : 0;
    }
    // Rows are padded to whole 4-byte units: 3 pixels at 24 bits are 72 bits, so 12 bytes; 33
    // pixels at 1 bit take 8.
    int32_t stride() const { return ((width_ * bits_ + 31) / 32) * 4; }
    int32_t rows() const { return height_ < 0 ? -height_ : height_; }
    size_t rowAt(int32_t row) const {
        return static_cast<size_t>(headerSize() + paletteEntries() * entrySize() + row * stride());
    }
    void put(size_t at, uint32_t colour) {
        bytes_[at] = static_cast<uint8_t>(colour >> 16);
        bytes_[at + 1] = static_cast<uint8_t>(colour >> 8);
        bytes_[at + 2] = static_cast<uint8_t>(colour);
    }
    void build() {
        // All earlier edits are lost here, as every byte returns to zero.
        bytes_.assign(static_cast<size_t>(headerSize() + paletteEntries() * entrySize() + stride() * rows()),
                      0);
        if (core_) {
            set32(0, 12);
            set16(4, static_cast<uint32_t>(width_));
            set16(6, static_cast<uint32_t>(height_));
            set16(8, 1);
            set16(10, static_cast<uint32_t>(bits_));
            // The palette or rows begin at byte 12, so the longer header's fields must not be
            // written.
            return;
        }
        // The size stays 40 with bit fields too, because the masks come after the header and are
        // not counted in it.
        set32(0, 40);
        set32(4, static_cast<uint32_t>(width_));
        set32(8, static_cast<uint32_t>(height_));
        set16(12, 1);
        set16(14, static_cast<uint32_t>(bits_));
        set32(16, bitFields_ ? 3 : 0);
        set32(32, static_cast<uint32_t>(colours_));
        if (bitFields_) {
            // These masks match the order in which put() stores a colour: blue in the lowest byte,
            // red in the third.
            set32(40, 0xFF0000);
            set32(44, 0x00FF00);
            set32(48, 0x0000FF);
        }
    }

    int32_t width_, height_;
    int bits_;
    bool core_ = false, bitFields_ = false;
    int32_t colours_ = 0;
    std::vector<uint8_t> bytes_;
};

}  // namespace halvorn::test
