// A piece of work on a thread of its own, shared by the thread and whoever started it: each holds
// one reference, and the object goes when the last one is released.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/unique_handle.h"

namespace halvorn::platform {

class WorkerThread {
public:
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts `run` on a new thread at the system's normal priority; false when no thread could be
    // made (the work is then not done).
    bool start();
    // Waits up to `limitMs` for the thread to end; true when it has (or never started).
    bool waitForEnd(uint32_t limitMs);
    // Drops one reference; the last one destroys the object.
    void release();

protected:
    WorkerThread() = default;
    virtual ~WorkerThread() = default;
    // The work, on the new thread.
    virtual void run() = 0;

private:
    static unsigned long __stdcall threadMain(void* self);
    std::atomic<int> references_{1};
    UniqueProcessHandle thread_;  // a thread handle closes like a process handle
};

// The starter's reference, released when the owner goes.
struct WorkerRelease {
    void operator()(WorkerThread* worker) const { worker->release(); }
};
using WorkerOwner = std::unique_ptr<WorkerThread, WorkerRelease>;

}  // namespace halvorn::platform
