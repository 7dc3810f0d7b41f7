// The byte reader and writer of the payload formats.
#include "format/byte_stream.h"

#include <cstring>

namespace halvorn {

// Every fixed-size read ends here, so the target is always fully written, even on failure: with 1
// byte left, a 4-byte read keeps that byte and zeroes three.
bool ByteReader::raw(void* target, size_t n) {
    auto* out = static_cast<uint8_t*>(target);
    const size_t have = remaining() < n ? remaining() : n;
    // A default-constructed reader has a null data pointer, which memcpy must not be given even
    // for zero bytes.
    if (have > 0) std::memcpy(out, data_ + pos_, have);
    pos_ += have;
    if (have < n) {
        std::memset(out + have, 0, n - have);
        truncated_ = true;
        return false;
    }
    return true;
}

bool ByteReader::u16(uint16_t& v) {
    uint8_t b[2];
    const bool ok = raw(b, 2);
    // Putting the value together from single bytes makes it independent of the machine's byte
    // order; 34 12 reads as 0x1234.
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return ok;
}

bool ByteReader::u32(uint32_t& v) {
    uint8_t b[4];
    const bool ok = raw(b, 4);
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return ok;
}

bool ByteReader::i32(int32_t& v) {
    uint32_t u = 0;
    const bool ok = u32(u);
    v = static_cast<int32_t>(u);
    return ok;
}

bool ByteReader::u64(uint64_t& v) {
    uint32_t lo = 0, hi = 0;
    const bool ok = u32(lo) & u32(hi);
    v = (static_cast<uint64_t>(hi) << 32) | lo;
    return ok;
}

bool ByteReader::i64(int64_t& v) {
    uint64_t u = 0;
    const bool ok = u64(u);
    v = static_cast<int64_t>(u);
    return ok;
}

bool ByteReader::f64(double& v) {
    uint64_t u = 0;
    const bool ok = u64(u);
    // The bit pattern is copied, not converted as a number, so the exact double comes back.
    std::memcpy(&v, &u, sizeof v);
    return ok;
}

bool ByteReader::text(String& v) {
    const uint8_t* start = data_ + pos_;
    const void* zero = remaining() ? std::memchr(start, 0, remaining()) : nullptr;
    if (!zero) {
        v.assign(reinterpret_cast<const char*>(start), static_cast<int32_t>(remaining()));
        pos_ = size_;
        truncated_ = true;
        return false;
    }
    const auto n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - start);
    v.assign(reinterpret_cast<const char*>(start), static_cast<int32_t>(n));
    // The extra one steps over the terminating zero, so a two-letter text moves the reader by
    // three.
    pos_ += n + 1;
    return true;
}

bool ByteReader::blob(String& v) {
    v.clear();
    int32_t n = 0;
    // A negative length leaves the reader just behind the length field and does not count as
    // truncation. It must be refused before the cast below, which would turn it into a huge size.
    if (!i32(n) || n < 0) return false;
    // Unlike bytes(), a length beyond the data yields nothing at all, not the part that is there.
    if (static_cast<size_t>(n) > remaining()) {
        pos_ = size_;
        truncated_ = true;
        return false;
    }
    v.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += static_cast<size_t>(n);
    return true;
}

bool ByteReader::bytes(String& v, int32_t n) {
    v.clear();
    if (n <= 0) return true;
    // Only what the data holds is taken, whatever the length claims.
    const size_t have = remaining() < static_cast<size_t>(n) ? remaining() : static_cast<size_t>(n);
    v.assign(reinterpret_cast<const char*>(data_ + pos_), static_cast<int32_t>(have));
    pos_ += have;
    if (have < static_cast<size_t>(n)) {
        truncated_ = true;
        return false;
    }
    return true;
}

bool ByteReader::check(bool ok, int code) {
    // A passing test still reports false once an earlier one has failed, so loops that depend on
    // the result end.
    if (ok) return failure_ == 0;
    if (failure_ == 0) {
        failure_ = code;
        if (handler_) handler_(code);
        // With nothing remaining, later reads take the short-data path and give zeros. This comes
        // after the handler, so a handler that does not return never gets here.
        pos_ = size_;
    }
    return false;
}

void ByteWriter::raw(const void* source, size_t n) {
    const auto* p = static_cast<const uint8_t*>(source);
    out_.insert(out_.end(), p, p + n);
}

void ByteWriter::u16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    raw(b, 2);
}

void ByteWriter::u32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    raw(b, 4);
}

void ByteWriter::u64(uint64_t v) {
    u32(static_cast<uint32_t>(v));
    u32(static_cast<uint32_t>(v >> 32));
}

void ByteWriter::f64(double v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    u64(u);
}

void ByteWriter::text(const String& v) {
    // The text is written even when the rule is broken. A reader would then stop at the inner zero
    // and take the leftover bytes for the next field.
    check(v.find('\0') < 0, kTextWithZero);
    raw(v.data(), static_cast<size_t>(v.length()));
    u8(0);
}

void ByteWriter::blob(const String& v) {
    // The length in front lets a blob hold zero bytes, which a text cannot.
    i32(v.length());
    raw(v.data(), static_cast<size_t>(v.length()));
}

// The field keeps its width whatever the text's length: for n = 8, three bytes are followed by
// five zeros, and a longer text is cut to eight.
void ByteWriter::bytes(const String& v, int32_t n) {
    if (n <= 0) return;
    const int32_t have = v.length() < n ? v.length() : n;
    raw(v.data(), static_cast<size_t>(have));
    out_.insert(out_.end(), static_cast<size_t>(n - have), 0);
}

bool ByteWriter::check(bool ok, int code) {
    if (!ok && failure_ == 0) failure_ = code;
    return true;
}

void ByteWriter::patchU32(size_t position, uint32_t v) {
    // Only bytes already written are replaced; those that would fall past the end are dropped and
    // the buffer does not grow.
    for (int i = 0; i < 4 && position + static_cast<size_t>(i) < out_.size(); ++i)
        out_[position + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace halvorn
