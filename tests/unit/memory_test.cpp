#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/string.h"

#ifdef __linux__
#include <sys/resource.h>
#endif

namespace halvorn {
namespace {

// Far more than any machine here can give, but small enough for operator new to try.
size_t impossibleSize() {
    volatile size_t size = sizeof(void*) == 8 ? (size_t{1} << 62) + 5 : size_t{0xF0000005u};
    return size;
}

// Kept in a volatile sink so the optimiser cannot drop the allocation.
void* volatile g_sink = nullptr;
void allocateImpossible() {
    g_sink = ::operator new(impossibleSize());
}

int g_releaseCalls = 0;
bool releaseTwice() {
    ++g_releaseCalls;
    std::fprintf(stderr, "release %d;", g_releaseCalls);
    return g_releaseCalls <= 2;
}

bool releaseNothing() {
    return false;
}
bool releaseForever() {
    return true;
}

TEST(OutOfMemoryDeathTest, FailedAllocationIsFatalWithSizeAndStackWords) {
    const auto size = static_cast<unsigned long long>(impossibleSize());
    char expected[200];
#ifdef _WIN32
    // The regular expressions of the Windows build have no classes and do not cross line ends.
    std::snprintf(expected, sizeof expected, "Requested size = %llu \\(0x%08llX\\)", size, size);
#else
    std::snprintf(expected, sizeof expected,
                  "Out Of Memory.  Make sure the hard drive is not full.\r\nRequested size = %llu "
                  "\\(0x%08llX\\)\r\n\r\nStack contents:\r[0-9A-F]+ [0-9A-F]+",
                  size, size);
#endif
    EXPECT_EXIT(
        {
            installOutOfMemoryHandler();
            allocateImpossible();
        },
        testing::ExitedWithCode(1), expected);
}

TEST(OutOfMemoryDeathTest, ReleaseCallbacksAreAskedAndTheAllocationRetried) {
    // The callback releases twice; each time the allocation is retried, then the third failure is fatal.
    EXPECT_EXIT(
        {
            installOutOfMemoryHandler();
            addMemoryReleaseCallback(&releaseNothing);
            addMemoryReleaseCallback(&releaseTwice);
            allocateImpossible();
        },
        testing::ExitedWithCode(1), "release 1;release 2;release 3;FATAL ERROR - ");
}

TEST(OutOfMemoryDeathTest, HandlerStopsAskingAfterItsCallLimit) {
    EXPECT_EXIT(
        {
            installOutOfMemoryHandler();
            addMemoryReleaseCallback(&releaseForever);
            allocateImpossible();
        },
        testing::ExitedWithCode(1), "Out Of Memory");
}

#ifdef __linux__
// Runs in a child with a small address-space limit, so that the allocation really fails.
void tryResizeUnderALimit() {
    installOutOfMemoryHandler();
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t{1} << 30;
    setrlimit(RLIMIT_AS, &limit);
    String s("keep");
    const bool grew = s.tryResize(INT32_MAX - 2);
    const bool handlerBack = std::get_new_handler() != nullptr;
    std::fprintf(stderr, "grew=%d text=%s handler=%d\n", grew, s.c_str(), handlerBack);
    std::exit(0);
}

TEST(OutOfMemoryDeathTest, TryResizeFailsInsteadOfEndingTheProgram) {
    EXPECT_EXIT(tryResizeUnderALimit(), testing::ExitedWithCode(0), "grew=0 text=keep handler=1");
}
#endif

// Without the handler the nothrow form gives nullptr; the throwing form throws where exceptions
// are built in and ends the program where they are not (the engine's Windows libraries).
TEST(OutOfMemory, WithoutTheHandlerAFailedAllocationThrowsOrEnds) {
    const std::new_handler previous = std::set_new_handler(nullptr);
    installOutOfMemoryHandler();
    {
        NoOutOfMemoryHandlerScope scope;
        EXPECT_EQ(std::get_new_handler(), nullptr);
        EXPECT_EQ(::operator new(impossibleSize(), std::nothrow), nullptr);
        EXPECT_EQ(lastFailedAllocationSize(), impossibleSize());
#ifdef _WIN32
        EXPECT_EXIT(allocateImpossible(), testing::ExitedWithCode(1), "Out Of Memory");
#else
        EXPECT_THROW(allocateImpossible(), std::bad_alloc);
#endif
    }
    EXPECT_NE(std::get_new_handler(), nullptr);
    std::set_new_handler(previous);
}

}  // namespace
}  // namespace halvorn
