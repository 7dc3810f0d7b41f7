// CRC-32C: eight table lookups per 8 bytes, or the processor's CRC32 instruction (SSE 4.2), which
// computes exactly this polynomial.
#include "core/crc32c.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define HALVORN_CRC_INSTRUCTION 1
#endif

namespace halvorn {
namespace {

constexpr uint32_t kPolynomial = 0x82F63B78u;  // 0x1EDC6F41 reflected

struct Tables {
    uint32_t t[8][256];
};

void fill(Tables& x) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (kPolynomial & (0u - (c & 1u)));
        x.t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (int s = 1; s < 8; ++s) x.t[s][i] = (x.t[s - 1][i] >> 8) ^ x.t[0][x.t[s - 1][i] & 0xFF];
}

// Made on first use instead of stored in the program: 8 KB less in every installer, and
// processors with the CRC instruction never need them. They live as long as the process.
const Tables& tables() {
    static const Tables* const instance = [] {
        auto* x = new Tables;
        fill(*x);
        return x;
    }();
    return *instance;
}

uint32_t load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

#ifdef HALVORN_CRC_INSTRUCTION
__attribute__((target("sse4.2"))) uint32_t crcByInstruction(const uint8_t* p, size_t n, uint32_t crc) {
    for (; n > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0; --n) crc = __builtin_ia32_crc32qi(crc, *p++);
#ifdef __x86_64__
    uint64_t wide = crc;
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        wide = __builtin_ia32_crc32di(wide, v);
    }
    crc = static_cast<uint32_t>(wide);
#else
    for (; n >= 4; n -= 4, p += 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        crc = __builtin_ia32_crc32si(crc, v);
    }
#endif
    for (; n > 0; --n) crc = __builtin_ia32_crc32qi(crc, *p++);
    return crc;
}

bool hasCrcInstruction() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_SSE4_2) != 0;
    }();
    return has;
}
#endif

// The running value between the initial and the final inversion.
uint32_t crcByTables(const uint8_t* p, size_t n, uint32_t crc) {
    const Tables& x = tables();
    for (; n > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0; --n)
        crc = x.t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    for (; n >= 8; n -= 8, p += 8) {
        const uint32_t lo = load32(p) ^ crc;
        const uint32_t hi = load32(p + 4);
        crc = x.t[7][lo & 0xFF] ^ x.t[6][(lo >> 8) & 0xFF] ^ x.t[5][(lo >> 16) & 0xFF] ^ x.t[4][lo >> 24] ^
              x.t[3][hi & 0xFF] ^ x.t[2][(hi >> 8) & 0xFF] ^ x.t[1][(hi >> 16) & 0xFF] ^ x.t[0][hi >> 24];
    }
    for (; n > 0; --n) crc = x.t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace

uint32_t crc32cPortable(const void* data, size_t length, uint32_t previous) {
    if (data == nullptr || length == 0) return previous;
    return ~crcByTables(static_cast<const uint8_t*>(data), length, ~previous);
}

uint32_t crc32c(const void* data, size_t length, uint32_t previous) {
    if (data == nullptr || length == 0) return previous;
#ifdef HALVORN_CRC_INSTRUCTION
    if (hasCrcInstruction()) return ~crcByInstruction(static_cast<const uint8_t*>(data), length, ~previous);
#endif
    return ~crcByTables(static_cast<const uint8_t*>(data), length, ~previous);
}

}  // namespace halvorn
