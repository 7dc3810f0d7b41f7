// The out-of-memory rule: every failed allocation first asks the registered release callbacks for
// memory, and when none can give any back the program ends through the fatal path.
#pragma once

#include <cstddef>

namespace halvorn {

// Gives memory back; true if anything was released (the allocation is then retried).
using MemoryReleaseCallback = bool (*)();

// Installs the process-wide handler (std::set_new_handler). Called once at start.
void installOutOfMemoryHandler();
void addMemoryReleaseCallback(MemoryReleaseCallback callback);
void removeMemoryReleaseCallback(MemoryReleaseCallback callback);

// Ends the program with the out-of-memory text for a request of `requestedSize` bytes.
[[noreturn]] void outOfMemory(size_t requestedSize);

// The size of the allocation request that failed most recently (on any thread).
size_t lastFailedAllocationSize();

// Allocates like operator new (the handler is asked while it can release memory) but gives
// nullptr instead of throwing or ending the program when no handler is installed.
void* tryAllocate(size_t size);

// While one of these lives, a failed allocation does not call the handler: it throws
// std::bad_alloc where exceptions are built in, and ends the program where they are not (the
// engine's Windows libraries); the previous handler comes back when it ends.
class NoOutOfMemoryHandlerScope {
public:
    NoOutOfMemoryHandlerScope();
    ~NoOutOfMemoryHandlerScope();
    NoOutOfMemoryHandlerScope(const NoOutOfMemoryHandlerScope&) = delete;
    NoOutOfMemoryHandlerScope& operator=(const NoOutOfMemoryHandlerScope&) = delete;

private:
    void (*previous_)();
};

}  // namespace halvorn
