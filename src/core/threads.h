// The little the engine asks of threads: a lock with one wake-up signal, and a thread that runs one
// function. Native tools build it on the standard library's threads (core/threads_std.cpp); the
// Windows build on the system's own (platform/threads.cpp), which keeps the runtime's thread
// library and its exception machinery out of the stub.
#pragma once

#include <memory>

namespace halvorn {

class Monitor {
public:
    Monitor();
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    void lock();
    void unlock();
    // With the lock held: gives it up until woken (or spuriously), then holds it again.
    void wait();
    template <class Ready>
    void waitUntil(Ready ready) {
        while (!ready()) wait();
    }
    void wakeAll();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Holds a Monitor's lock for a scope; `unlock` and `lock` let go of it and take it again inside.
class MonitorLock {
public:
    explicit MonitorLock(Monitor& monitor) : monitor_(monitor) { monitor_.lock(); }
    ~MonitorLock() {
        if (held_) monitor_.unlock();
    }
    MonitorLock(const MonitorLock&) = delete;
    MonitorLock& operator=(const MonitorLock&) = delete;

    void unlock() {
        monitor_.unlock();
        held_ = false;
    }
    void lock() {
        monitor_.lock();
        held_ = true;
    }

private:
    Monitor& monitor_;
    bool held_ = true;
};

// A thread running `entry(argument)`. Destroying a started thread waits for it.
class Thread {
public:
    using Entry = void (*)(void* argument);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when no thread could be made: the work is then not done.
    bool start(Entry entry, void* argument);
    // Waits for the thread to end; nothing when it was not started or has been joined.
    void join();
    bool joinable() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace halvorn
