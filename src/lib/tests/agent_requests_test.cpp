// Requests to the agent service from the GUI thread's event loop: many at once on one thread,
// each with its own answer, and the hand-over to a worker when the service must be started.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "agent/command_frame.h"
#include "fake_agentd.h"
#include "lib/agent_requests.h"
#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent;
using namespace norvanta::agent::testing;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "agent_requests_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until `done` holds, at most 10 s.
bool run_until(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) app().processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

ServiceRequest request(Ensure ensure, std::string method) {
    ServiceRequest made = service_request(std::move(method), Json::object(), 5, raw_reply);
    made.ensure_running = ensure == Ensure::Yes;
    return made;
}

}  // namespace

TEST(AgentRequests, ManyAtOnceOnOneThreadEachWithItsAnswer) {
    app();
    TempHome home;
    // The service holds its answers until every request is out, so an answer the loop below has
    // could only come from a call that waited for it.
    std::atomic<bool> all_sent{false};
    FakeAgentd fake(
        [&all_sent](const RecordedRequest& request) {
            while (!all_sent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return FakeAgentd::ok(request.method);
        },
        "tok");
    fake.publish(home.path());
    constexpr int kCalls = 20;
    std::vector<std::optional<Reply>> answers(kCalls);
    int starts = 0;
    for (int i = 0; i < kCalls; ++i)
        send_service_request(
            request(i % 2 ? Ensure::Yes : Ensure::No, "m" + std::to_string(i)),
            [&answers, i](Reply reply) { answers[i] = std::move(reply); }, [&starts](ServiceRequest) { ++starts; });
    // Nothing waited: the service answers while the event loop runs.
    EXPECT_TRUE(std::none_of(answers.begin(), answers.end(), [](const auto& a) { return a.has_value(); }));
    all_sent = true;
    ASSERT_TRUE(run_until(
        [&] { return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a.has_value(); }); }));
    for (int i = 0; i < kCalls; ++i) {
        EXPECT_TRUE(answers[i]->ok);
        EXPECT_EQ(answers[i]->json, "\"m" + std::to_string(i) + "\"");
    }
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(fake.health_probes(), std::size_t{kCalls / 2});
}

TEST(AgentRequests, ASilentServiceIsLeftToTheStartAndARefusalAnswersAtOnce) {
    app();
    TempHome home;
    FakeAgentd fake({}, "tok");
    fake.publish(home.path());
    fake.set_hanging(true);
    std::optional<std::string> handed_over;
    bool answered = false;
    send_service_request(
        request(Ensure::Yes, "list_processes"), [&](Reply) { answered = true; },
        [&](ServiceRequest left) { handed_over = left.method; });
    ASSERT_TRUE(run_until([&] { return handed_over.has_value(); }));
    EXPECT_EQ(*handed_over, "list_processes");
    EXPECT_FALSE(answered);
    EXPECT_TRUE(fake.rpc_requests().empty());

    home.write("runtime.json", R"({"port":)" + std::to_string(dead_port()) + R"(,"token":"t"})");
    std::optional<Reply> refused;
    send_service_request(
        request(Ensure::No, "m"), [&](Reply reply) { refused = std::move(reply); }, [](ServiceRequest) {});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->json.rfind(R"("agentd_connect_failed:)", 0), 0u) << refused->json;
}
