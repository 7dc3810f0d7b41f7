// The reading and writing interfaces shared by files and in-memory buffers.
#pragma once

#include <cstdint>

namespace halvorn {

class ReadStream {
public:
    virtual ~ReadStream() = default;
    // Exactly count bytes; true only if all arrived.
    virtual bool read(void* buffer, int32_t count) = 0;
    // Up to count bytes; the number read (0 on failure or at the end).
    virtual int32_t readSome(void* buffer, int32_t count) = 0;
    virtual bool peek(uint8_t& out) = 0;
    virtual uint8_t peekByte() = 0;
    virtual bool skip(int32_t distance) = 0;
    virtual int32_t tell() = 0;
    virtual bool seek(int32_t position) = 0;
    virtual bool hasMore() = 0;
};

class WriteStream {
public:
    virtual ~WriteStream() = default;
    virtual bool write(const void* buffer, int32_t count) = 0;
    // The bytes of a C text without its terminating zero; a null text is success.
    bool writeText(const char* text);
};

}  // namespace halvorn
