// The notice's worker thread and the fetch's refusals on the real system.
#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "core/notification_rules.h"
#include "platform/internet.h"
#include "platform/process.h"
#include "platform/system_errors.h"

namespace halvorn {
namespace {

// Works until told to stop, then counts its own destruction.
class HeldWork : public platform::WorkerThread {
public:
    HeldWork(std::atomic<bool>& stop, std::atomic<int>& destroyed) : stop_(stop), destroyed_(destroyed) {}
    ~HeldWork() override { destroyed_.fetch_add(1); }

private:
    void run() override {
        while (!stop_.load()) platform::sleepMs(5);
    }
    std::atomic<bool>& stop_;
    std::atomic<int>& destroyed_;
};

TEST(WorkerThread, TheWaitEndsAtItsLimitAndTheLastReferenceDestroys) {
    std::atomic<bool> stop{false};
    std::atomic<int> destroyed{0};
    platform::WorkerOwner work(new HeldWork(stop, destroyed));
    ASSERT_TRUE(work->start());
    // A thread that does not end holds the waiter no longer than asked.
    EXPECT_FALSE(work->waitForEnd(50));
    stop.store(true);
    EXPECT_TRUE(work->waitForEnd(5000));
    EXPECT_EQ(destroyed.load(), 0);
    work.reset();
    EXPECT_EQ(destroyed.load(), 1);

    // Released by the starter while the work goes on: the thread destroys it when it ends.
    stop.store(false);
    platform::WorkerOwner early(new HeldWork(stop, destroyed));
    ASSERT_TRUE(early->start());
    early.reset();
    EXPECT_EQ(destroyed.load(), 1);
    stop.store(true);
    for (int i = 0; i < 500 && destroyed.load() < 2; ++i) platform::sleepMs(10);
    EXPECT_EQ(destroyed.load(), 2);
}

TEST(FetchUrl, AnEmptyAddressIsRefused) {
    String answer = "old";
    platform::setLastError(0);
    EXPECT_FALSE(platform::fetchUrl(String(), answer, kNotificationFetch, 1000, String()));
    EXPECT_EQ(platform::lastError(), platform::ErrorInvalidParameter);
    EXPECT_TRUE(answer.empty());
}

}  // namespace
}  // namespace halvorn
