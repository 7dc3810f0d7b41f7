// The thread of a WorkerThread.
#include "platform/worker_thread.h"

#include <windows.h>

namespace halvorn::platform {

unsigned long __stdcall WorkerThread::threadMain(void* self) {
    auto* worker = static_cast<WorkerThread*>(self);
    worker->run();
    worker->release();
    return 0;
}

bool WorkerThread::start() {
    if (thread_) return false;
    // The thread's reference, dropped by the thread when its work is done.
    references_.fetch_add(1);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &WorkerThread::threadMain, this, CREATE_SUSPENDED, &id);
    if (!thread) {
        references_.fetch_sub(1);
        return false;
    }
    thread_.reset(thread);
    ResumeThread(thread);
    return true;
}

bool WorkerThread::waitForEnd(uint32_t limitMs) {
    return !thread_ || WaitForSingleObject(thread_.get(), limitMs) == WAIT_OBJECT_0;
}

void WorkerThread::release() {
    if (references_.fetch_sub(1) == 1) delete this;
}

}  // namespace halvorn::platform
