// Monitor and Thread on the standard library, for the native tools and tests.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/threads.h"

namespace halvorn {

// Pairs one mutex with one condition variable for the lock, and wraps one std::thread whose state
// exists only once start has been called.
struct Monitor::State {
    std::mutex mutex;
    std::condition_variable changed;
};

Monitor::Monitor() : state_(std::make_unique<State>()) {}
Monitor::~Monitor() = default;

void Monitor::lock() {
    state_->mutex.lock();
}
void Monitor::unlock() {
    state_->mutex.unlock();
}
void Monitor::wait() {
    // Adopts the mutex the caller already holds; locking it a second time here would be undefined.
    std::unique_lock<std::mutex> held(state_->mutex, std::adopt_lock);
    state_->changed.wait(held);
    held.release();  // still locked: the caller's
}
void Monitor::wakeAll() {
    state_->changed.notify_all();
}

struct Thread::State {
    std::thread thread;
};

Thread::Thread() = default;
Thread::~Thread() {
    join();
}

bool Thread::start(Entry entry, void* argument) {
    // Replacing the state of a thread not yet joined would destroy a joinable std::thread, which
    // terminates the program.
    if (joinable()) return false;
    state_ = std::make_unique<State>();
    state_->thread = std::thread(entry, argument);
    return true;
}

void Thread::join() {
    if (joinable()) state_->thread.join();
}

bool Thread::joinable() const {
    return state_ && state_->thread.joinable();
}

}  // namespace halvorn
