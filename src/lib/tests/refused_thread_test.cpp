// A command whose worker thread the system refuses (address space too small for its stack, in
// a child process) fails with a clear error; once threads are available again, the next command
// on the same pool answers. Asynchronous and serial commands alike.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "framework/app.h"
#include "lib/dispatcher.h"
#include "test_support/address_space.h"

using namespace norvanta;

namespace {

// The command's answer, or none when it gave none within a generous bound.
std::optional<Reply> call(AppDispatcher& dispatcher, const std::string& name) {
    auto answer = std::make_shared<std::promise<Reply>>();
    auto result = answer->get_future();
    framework::Invoke invoke{CommandCall{name, Json::object(), false},
                             [answer](Reply reply) { answer->set_value(std::move(reply)); }, "main"};
    if (!dispatcher.handle(invoke)) return std::nullopt;
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return std::nullopt;
    return result.get();
}

// In the child: 0 when every check held, else the number of the first that did not.
int refuse_then_recover() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static char name[] = "refused_thread_test";
    static char* argv[] = {name, nullptr};
    framework::AppContext context;
    context.identifier = "com.orrinvale.refused-thread-test";
    auto built = framework::AppBuilder().build(1, argv, context);
    if (!built) return 1;
    std::unique_ptr<framework::App> app = std::move(built).value();
    CommandRegistry registry;
    auto body = [](const CommandCall&, AppHost&) { return Reply::resolve(Json("ran")); };
    registry.add("async_work", CommandMode::Async, body);
    registry.add("serial_work", CommandMode::Serial, body);
    AppDispatcher dispatcher(*app, std::move(registry));

    // Room for what the process holds, not for a new thread's stack.
    rlimit tight{test_support::address_space_bytes() + 1024 * 1024, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &tight) != 0) return 2;
    for (const char* name : {"async_work", "serial_work", "async_work"}) {
        std::optional<Reply> refused = call(dispatcher, name);
        if (!refused) return 3;
        if (refused->ok || refused->json.rfind("\"command_thread_failed:the system refused a new thread: ", 0) != 0)
            return 4;
    }
    rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &lifted) != 0) return 5;
    for (const char* name : {"async_work", "serial_work"}) {
        std::optional<Reply> answered = call(dispatcher, name);
        if (!answered) return 6;
        if (!answered->ok || answered->json != "\"ran\"") return 7;
    }
    return 0;
}

}  // namespace

TEST(RefusedThread, TheCommandFailsAndTheNextOneOnThePoolAnswers) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(refuse_then_recover());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no application, 2/5: limit not set, 3: no answer while refused, "
                                         "4: not the refusal, 6: no answer after the limit was lifted, 7: wrong answer";
}
