// The byte reader and writer through which every payload format is read and written. Both offer
// the same field calls (u8, i32, text, ...), so one field list per record serves both sides.
//
// Each field call also comes with the field's name first (`io.text("TaskbarText", s.taskbarText)`).
// The reader and the writer ignore the name; a listing (inspect's) runs the same field list and
// prints each named field, so the list of settings is written once. Calls without a name are the
// stream's own counts and lengths. Beyond the plain types, `color` is an i32 holding a colour and
// `record` a nested record read through its own `fields`; a name ending in "[]" names the items of
// a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/string.h"

namespace halvorn {

// Reads little-endian fields from a byte range it does not own.
//
// Short data is not an error by itself: a fixed-size read copies what is left, zeroes the rest and
// moves to the end (reporting false); a text read at the end yields what was there. A failed range
// check (`check`) is different: it records its code, calls the failure handler when one is set
// (the stub's handler does not return) and otherwise stops the reader, so that every later read
// yields zeros and empty texts and every record loop ends.
class ByteReader {
public:
    static constexpr bool kReading = true;
    using FailureHandler = void (*)(int code);

    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The reads of the formats' field lists.
    bool raw(void* target, size_t n);
    bool u8(uint8_t& v) { return raw(&v, 1); }
    bool i8(int8_t& v) { return raw(&v, 1); }
    bool u16(uint16_t& v);
    bool i32(int32_t& v);
    bool u32(uint32_t& v);
    bool i64(int64_t& v);
    bool u64(uint64_t& v);
    bool f64(double& v);
    // Bytes up to a terminating zero, which is consumed and not kept.
    bool text(String& v);
    // A 32-bit signed length, then that many bytes; a negative or too long length fails.
    bool blob(String& v);
    // n bytes into `v` (which is replaced); nothing for n <= 0.
    bool bytes(String& v, int32_t n);

    // The named forms (see above).
    bool u8(const char*, uint8_t& v) { return u8(v); }
    bool u16(const char*, uint16_t& v) { return u16(v); }
    bool i32(const char*, int32_t& v) { return i32(v); }
    bool u32(const char*, uint32_t& v) { return u32(v); }
    bool u64(const char*, uint64_t& v) { return u64(v); }
    bool f64(const char*, double& v) { return f64(v); }
    bool text(const char*, String& v) { return text(v); }
    bool blob(const char*, String& v) { return blob(v); }
    bool bytes(const char*, String& v, int32_t n) { return bytes(v, n); }
    bool raw(const char*, void* target, size_t n) { return raw(target, n); }
    bool color(const char*, int32_t& v) { return i32(v); }
    template <class R>
    void record(const char*, R& r) {
        fields(*this, r);
    }

    // A range check of a field; false (after the handling above) when `ok` is false.
    bool check(bool ok, int code);
    bool ok() const { return failure_ == 0; }
    // The code of the first failed check, 0 when none failed.
    int failure() const { return failure_; }
    // True once a read ran past the end of the data.
    bool truncated() const { return truncated_; }
    void setFailureHandler(FailureHandler handler) { handler_ = handler; }

    size_t position() const { return pos_; }
    size_t size() const { return size_; }
    size_t remaining() const { return size_ - pos_; }
    const uint8_t* data() const { return data_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    int failure_ = 0;
    bool truncated_ = false;
    FailureHandler handler_ = nullptr;
};

// Appends little-endian fields to a growing buffer. `check` records the first rule a value breaks
// (with the code the reader would give) so the builder can refuse to write a payload the stub
// would refuse to read.
class ByteWriter {
public:
    static constexpr bool kReading = false;

    void raw(const void* source, size_t n);
    void u8(uint8_t v) { raw(&v, 1); }
    void i8(int8_t v) { raw(&v, 1); }
    void u16(uint16_t v);
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void u32(uint32_t v);
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void u64(uint64_t v);
    void f64(double v);
    // The bytes, then a zero. A text holding a zero byte cannot be read back whole: that is a
    // rule the writer records (code kTextWithZero).
    void text(const String& v);
    void blob(const String& v);
    // Exactly n bytes of `v` (zero-padded if shorter).
    void bytes(const String& v, int32_t n);

    // The named forms (see above).
    void u8(const char*, uint8_t v) { u8(v); }
    void u16(const char*, uint16_t v) { u16(v); }
    void i32(const char*, int32_t v) { i32(v); }
    void u32(const char*, uint32_t v) { u32(v); }
    void u64(const char*, uint64_t v) { u64(v); }
    void f64(const char*, double v) { f64(v); }
    void text(const char*, const String& v) { text(v); }
    void blob(const char*, const String& v) { blob(v); }
    void bytes(const char*, const String& v, int32_t n) { bytes(v, n); }
    void raw(const char*, const void* source, size_t n) { raw(source, n); }
    void color(const char*, int32_t v) { i32(v); }
    template <class R>
    void record(const char*, R& r) {
        fields(*this, r);
    }

    // Records the first broken rule and returns true: the writer always writes the whole
    // record, so that a test can build a damaged payload through the same field list.
    bool check(bool ok, int code);
    bool ok() const { return true; }
    // The code of the first broken rule, 0 when the payload is one the stub accepts.
    int failure() const { return failure_; }

    // Writes a 32-bit value at an earlier position.
    void patchU32(size_t position, uint32_t v);
    size_t size() const { return out_.size(); }
    const std::vector<uint8_t>& bytes() const { return out_; }
    std::vector<uint8_t> take() { return std::move(out_); }

    // The code the writer records for a text that holds a zero byte (no reader code is due: the
    // reader would simply read a shorter text).
    static constexpr int kTextWithZero = -100;

private:
    std::vector<uint8_t> out_;
    int failure_ = 0;
};

}  // namespace halvorn
