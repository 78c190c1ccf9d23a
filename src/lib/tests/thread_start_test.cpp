// Work started once the program runs: a thread the system refuses fails that one piece of
// work with the toolkit's message; the process goes on and later work runs.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QThreadPool>
#include <atomic>
#include <fstream>
#include <string>

#include "lib/thread_start.h"

using namespace norvanta;

namespace {

// The pool a refusal leaves behind counts a thread that never ends: it is never waited for.
QThreadPool* refusing_pool() {
    auto* pool = new QThreadPool;
    pool->setStackSize(1);  // below what any thread needs: the system refuses it
    return pool;
}

std::size_t address_space_bytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kib = 0;
    while (status >> key)
        if (key == "VmSize:" && status >> kib) break;
    return kib * 1024;
}

}  // namespace

TEST(ThreadStart, ARefusedThreadFailsOnlyItsWork) {
    install_running_message_handler();
    std::atomic<bool> ran{false};
    Status refused = start_on_pool(*refusing_pool(), [&ran] { ran = true; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("QThread::start: Thread", 0), 0u) << refused.error();
    EXPECT_FALSE(ran);

    QThreadPool pool;
    Status started = start_on_pool(pool, [&ran] { ran = true; });
    EXPECT_TRUE(started);
    pool.waitForDone();
    EXPECT_TRUE(ran);
}

TEST(ThreadStart, NoMemoryForAThreadIsARefusalToo) {
    install_running_message_handler();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for what the process holds, not for a new thread's stack.
        rlimit limit{address_space_bytes() + 2 * 1024 * 1024, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        QThreadPool* pool = new QThreadPool;
        pool->setStackSize(64 * 1024 * 1024);
        Status refused = start_on_pool(*pool, [] {});
        if (refused) _exit(1);
        _exit(refused.error().rfind("QThread::start: Thread creation error", 0) == 0 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: started, 2: another message, 3: no limit";
}
