// Monitor and Thread on the system's slim reader/writer lock, condition variable and threads.
#include <windows.h>

#include "core/threads.h"
#include "platform/unique_handle.h"

namespace halvorn {

// Provides a lock paired with one condition variable, and a thread that is joined before its
// object goes away. Waiters hold the lock, test their condition and call wait while it is false;
// whoever changes the condition does so under the lock and calls wakeAll.
struct Monitor::State {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
};

Monitor::Monitor() : state_(std::make_unique<State>()) {}
Monitor::~Monitor() = default;

void Monitor::lock() {
    AcquireSRWLockExclusive(&state_->lock);
}
void Monitor::unlock() {
    ReleaseSRWLockExclusive(&state_->lock);
}
// The lock must be held: it is released during the sleep and taken again before returning. Wakeups
// can be spurious, so test the condition in a loop.
void Monitor::wait() {
    SleepConditionVariableSRW(&state_->changed, &state_->lock, INFINITE, 0);
}
void Monitor::wakeAll() {
    WakeAllConditionVariable(&state_->changed);
}

struct Thread::State {
    Entry entry = nullptr;
    void* argument = nullptr;
    platform::UniqueProcessHandle handle;  // a thread handle closes like a process handle

    // Reads State through a raw pointer, so State must outlive the thread; the join in the
    // destructor ensures this.
    static DWORD WINAPI main(void* self) {
        auto* state = static_cast<State*>(self);
        state->entry(state->argument);
        return 0;
    }
};

Thread::Thread() = default;
Thread::~Thread() {
    join();
}

bool Thread::start(Entry entry, void* argument) {
    if (joinable()) return false;
    state_ = std::make_unique<State>();
    state_->entry = entry;
    state_->argument = argument;
    DWORD id = 0;
    state_->handle.reset(CreateThread(nullptr, 0, &State::main, state_.get(), 0, &id));
    return joinable();
}

void Thread::join() {
    if (!joinable()) return;
    WaitForSingleObject(state_->handle.get(), INFINITE);
    state_->handle.reset();
}

bool Thread::joinable() const {
    return state_ && state_->handle;
}

}  // namespace halvorn
