// The worker pool: work in order, a thread the system refuses fails only the work that needed it
// (and holds no slot), and nothing waits for work that never ends.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "framework/work_pool.h"
#include "test_support/address_space.h"

using namespace norvanta;
using namespace std::chrono_literals;
using framework::WorkPool;

namespace {

constexpr auto kLong = 60s;  // an outer bound only: the tests wait for the work itself

// Work that blocks until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void release() {
        std::lock_guard guard(mutex);
        open = true;
        changed.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return open; });
    }
};

}  // namespace

TEST(WorkPool, OneThreadRunsWorkInCallOrder) {
    WorkPool pool(1, 0ms);
    std::mutex mutex;
    std::vector<int> order;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(pool.start([&, i] {
            std::lock_guard guard(mutex);
            order.push_back(i);
        }));
    ASSERT_TRUE(pool.wait_for_idle(kLong));
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(WorkPool, WorkBeyondTheMaximumWaitsForAFreeThread) {
    WorkPool pool(2);
    Gate gate;
    std::atomic<int> done{0};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(pool.start([&] {
            gate.pass();
            ++done;
        }));
    EXPECT_FALSE(pool.idle());
    gate.release();
    ASSERT_TRUE(pool.wait_for_idle(kLong));
    EXPECT_EQ(done.load(), 5);
}

TEST(WorkPool, GoingAwayNeverWaitsForWorkThatDoesNotEnd) {
    auto gate = std::make_shared<Gate>();
    std::atomic<bool> dropped_ran{false};
    {
        WorkPool pool(1);
        ASSERT_TRUE(pool.start([gate] { gate->pass(); }));
        ASSERT_TRUE(pool.start([&dropped_ran] { dropped_ran = true; }));  // queued behind it
        EXPECT_FALSE(pool.wait_for_idle(50ms));
    }
    gate->release();  // the blocked work ends after its pool is gone
    EXPECT_FALSE(dropped_ran);
}

// A refused thread (address space too small for its stack, in a child process): the work is
// refused with the reason, nothing else is taken, and once the limit is lifted the same pool runs
// work again, as many times over as it has slots.
TEST(WorkPool, ARefusedThreadFailsOnlyItsWorkAndThePoolRecovers) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WorkPool pool(2);
        std::atomic<bool> ran{false};
        // Room for what the process holds, not for a new thread's stack.
        rlimit tight{test_support::address_space_bytes() + 1024 * 1024, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &tight) != 0) _exit(10);
        for (int i = 0; i < 4; ++i) {  // more refusals than the pool has slots
            Status refused = pool.start([&ran] { ran = true; });
            if (refused) _exit(11);
            if (refused.error().rfind("the system refused a new thread: ", 0) != 0) _exit(12);
        }
        if (!pool.idle()) _exit(13);
        rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &lifted) != 0) _exit(14);
        if (!pool.start([&ran] { ran = true; })) _exit(15);
        if (!pool.wait_for_idle(kLong) || !ran) _exit(16);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10/14: limit not set, 11: a thread started, 12: another message, "
                                         "13: refused work counted, 15/16: no thread after the limit was lifted";
}
