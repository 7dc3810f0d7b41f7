// Function-local statics are initialised once even when two threads reach them together (the
// read-ahead worker runs the checksum and decoder code the main thread runs too). The runtime's
// own guard brings its thread library and exception machinery into the program for that; this one
// needs neither. Of the guard's 64 bits the first byte says "initialised", as the compiler's inline
// test expects, and the second "being initialised".
#include <cstdint>

#include "platform/process.h"

namespace {

uint8_t* doneByte(uint64_t* guard) {
    return reinterpret_cast<uint8_t*>(guard);
}
uint8_t* busyByte(uint64_t* guard) {
    return reinterpret_cast<uint8_t*>(guard) + 1;
}

}  // namespace

extern "C" {

// 1: the caller initialises the static and then releases (or aborts) the guard; 0: it is done.
int __cxa_guard_acquire(uint64_t* guard) {
    for (;;) {
        if (__atomic_load_n(doneByte(guard), __ATOMIC_ACQUIRE)) return 0;
        uint8_t idle = 0;
        if (__atomic_compare_exchange_n(busyByte(guard), &idle, 1, false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED)) {
            if (!__atomic_load_n(doneByte(guard), __ATOMIC_ACQUIRE)) return 1;
            __atomic_store_n(busyByte(guard), 0, __ATOMIC_RELEASE);
            return 0;
        }
        halvorn::platform::sleepMs(0);  // another thread is initialising it
    }
}

void __cxa_guard_release(uint64_t* guard) {
    __atomic_store_n(doneByte(guard), 1, __ATOMIC_RELEASE);
    __atomic_store_n(busyByte(guard), 0, __ATOMIC_RELEASE);
}

void __cxa_guard_abort(uint64_t* guard) {
    __atomic_store_n(busyByte(guard), 0, __ATOMIC_RELEASE);
}

}  // extern "C"
