#include "core/memory.h"

#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "core/fatal.h"
#include "core/text_format.h"

namespace halvorn {
namespace {

constexpr int kMaxCallbacks = 32;
constexpr int kMaxHandlerCalls = 50000;
constexpr int kStackWords = 80;

// Fixed storage: the handler runs when memory is gone, so it must not allocate.
MemoryReleaseCallback g_callbacks[kMaxCallbacks] = {};
std::atomic<int> g_handlerCalls{0};
// Process-wide rather than per thread: a thread-local would bring the runtime's emulated
// thread storage (and its thread library) into the stub for one number.
std::atomic<size_t> g_requestedSize{0};

void outOfMemoryHandler() {
    if (g_handlerCalls.fetch_add(1) < kMaxHandlerCalls) {
        bool released = false;
        for (MemoryReleaseCallback callback : g_callbacks)
            if (callback && callback()) released = true;
        if (released) return;  // the allocation is retried
    }
    outOfMemory(g_requestedSize.load());
}

}  // namespace

void installOutOfMemoryHandler() {
    std::set_new_handler(&outOfMemoryHandler);
}

void addMemoryReleaseCallback(MemoryReleaseCallback callback) {
    for (MemoryReleaseCallback& slot : g_callbacks)
        if (slot == callback) return;
    for (MemoryReleaseCallback& slot : g_callbacks) {
        if (!slot) {
            slot = callback;
            return;
        }
    }
    HALVORN_CHECK(false);
}

void removeMemoryReleaseCallback(MemoryReleaseCallback callback) {
    for (MemoryReleaseCallback& slot : g_callbacks)
        if (slot == callback) slot = nullptr;
}

size_t lastFailedAllocationSize() {
    return g_requestedSize.load();
}

void* tryAllocate(size_t size) {
    if (size == 0) size = 1;
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        g_requestedSize.store(size);
        std::new_handler handler = std::get_new_handler();
        if (!handler) return nullptr;
        handler();  // released memory, or ended the program
    }
}

void outOfMemory(size_t requestedSize) {
    static char text[2048];
    // A 64-bit process shows the whole size; on the 32-bit target this is the plain "%u (0x%08X)".
    const auto size = static_cast<uintptr_t>(requestedSize);
    int used =
        formatInto(text, sizeof text,
                   "Out Of Memory.  Make sure the hard drive is not full.\r\nRequested size = %" PRIuPTR
                   " (0x%08" PRIXPTR ")\r\n\r\nStack contents:",
                   size, size);
    // The words above this frame belong to the callers that ran out of memory.
    const auto top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    for (int i = 0; i < kStackWords && used > 0 && used < static_cast<int>(sizeof text); ++i) {
        const uintptr_t word = *reinterpret_cast<const volatile uintptr_t*>(top + i * sizeof(uintptr_t));
        used += formatInto(text + used, sizeof text - static_cast<size_t>(used), "%s%08" PRIXPTR,
                           i % 8 == 0 ? "\r" : " ", word);
    }
    fatalText(text);
}

NoOutOfMemoryHandlerScope::NoOutOfMemoryHandlerScope() : previous_(std::set_new_handler(nullptr)) {}
NoOutOfMemoryHandlerScope::~NoOutOfMemoryHandlerScope() {
    std::set_new_handler(previous_);
}

}  // namespace halvorn

// The replaceable allocation functions: a new-handler is not told the size that failed, so it is
// recorded first for the out-of-memory text. The engine's Windows libraries are built without
// exceptions: there a request that nothing can satisfy ends the program instead of throwing.
void* operator new(std::size_t size) {
    if (void* p = halvorn::tryAllocate(size)) return p;
#if defined(__cpp_exceptions)
    throw std::bad_alloc();
#else
    halvorn::outOfMemory(size);
#endif
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return halvorn::tryAllocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
