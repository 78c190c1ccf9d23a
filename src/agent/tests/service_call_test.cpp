// A command's request driven without blocking (probe, request, time limits) answers exactly as
// the blocking client does, and leaves the start of a silent service to a worker.
#include <gtest/gtest.h>

#include "agent/command_frame.h"
#include "drive_call.h"
#include "fake_agentd.h"
#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent;
using namespace norvanta::agent::testing;

namespace {

// The time limit is an outer bound for a busy machine; the cases about the limit itself give theirs.
ServiceRequest request(Ensure ensure, std::string method = "m", Json params = Json::object(),
                       std::uint64_t timeout_secs = 60) {
    ServiceRequest made = service_request(std::move(method), std::move(params), timeout_secs, raw_reply);
    made.ensure_running = ensure == Ensure::Yes;
    return made;
}

std::string text(const std::optional<Reply>& reply) {
    if (!reply) return "no answer";
    return (reply->ok ? "ok " : "rejected ") + reply->json;
}

std::string blocking(const ServiceRequest& plan) { return text(run_request(plan)); }

}  // namespace

TEST(ServiceCall, AnswersAsTheBlockingClient) {
    TempHome home;
    FakeAgentd fake({}, "tok");
    fake.publish(home.path());
    struct Case {
        std::string reply;
        std::string expected;
    } cases[] = {
        {FakeAgentd::ok(Json::parse(R"({"b":1,"a":[true]})")), R"(ok {"a":[true],"b":1})"},
        {FakeAgentd::http(R"({"ok":false,"error":"agentd_process_not_found:p1"})", 404),
         R"(rejected "agentd_process_not_found:p1")"},
        {FakeAgentd::http(R"({"ok":true})"), R"(rejected "agentd_missing_result")"},
        {"HTTP/1.1 200 OK\r\nno blank line", R"(rejected "agentd_invalid_http_response")"},
        {"", R"(rejected "agentd_invalid_http_response")"},  // closed without a word
    };
    for (const auto& c : cases) {
        fake.set_handler([&](const RecordedRequest&) { return c.reply; });
        EXPECT_EQ(text(drive(request(Ensure::No))), c.expected) << c.reply;
        EXPECT_EQ(blocking(request(Ensure::No)), c.expected) << c.reply;
    }
    // Both sent the same bytes.
    auto sent = fake.rpc_requests();
    ASSERT_EQ(sent.size(), 2 * std::size(cases));
    EXPECT_EQ(sent[0].raw, sent[1].raw);
    EXPECT_EQ(fake.health_probes(), 0u);
}

TEST(ServiceCall, TransportFaultsAsTheBlockingClient) {
    TempHome home;
    // Nothing listens.
    home.write("runtime.json", R"({"port":)" + std::to_string(dead_port()) + R"(,"token":"t"})");
    const std::string refused = blocking(request(Ensure::No));
    EXPECT_EQ(refused.rfind(R"(rejected "agentd_connect_failed:Connection refused)", 0), 0u) << refused;
    EXPECT_EQ(text(drive(request(Ensure::No))), refused);

    // A token that would add header lines is never sent.
    FakeAgentd fake({}, "a\r\nX-Evil: 1");
    home.write("runtime.json", R"({"port":)" + std::to_string(fake.port()) + R"(,"token":"a\r\nX-Evil: 1"})");
    const std::string encode = text(drive(request(Ensure::No)));
    EXPECT_EQ(encode.rfind(R"(rejected "agentd_request_encode_failed:)", 0), 0u) << encode;
    EXPECT_EQ(blocking(request(Ensure::No)), encode);
    EXPECT_TRUE(fake.rpc_requests().empty());

    // A service that reads and never answers runs into the read limit.
    FakeAgentd hung({}, "tok");
    hung.publish(home.path());
    hung.set_hanging(true);
    const std::string silent = text(drive(request(Ensure::No, "m", Json::object(), 1)));
    EXPECT_EQ(silent, R"x(rejected "agentd_request_read_failed:Resource temporarily unavailable (os error 11)")x");
    EXPECT_EQ(blocking(request(Ensure::No, "m", Json::object(), 1)), silent);
}

TEST(ServiceCall, ALargeBodyLeavesInPiecesWhole) {
    TempHome home;
    FakeAgentd fake(FakeAgentd::always("stored"), "tok");
    fake.publish(home.path());
    const std::string content(8 * 1024 * 1024, 'x');  // far more than a socket buffer holds
    ClientTimings timings;
    timings.write_timeout_ms = 60000;  // the service may read slowly on a busy machine
    EXPECT_EQ(text(drive(request(Ensure::No, "write_file", {{"content", content}}), timings)), R"(ok "stored")");
    auto sent = fake.rpc_requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params["content"], content);
}

TEST(ServiceCall, ProbesFirstWhereTheServiceMustRun) {
    TempHome home;
    FakeAgentd fake(FakeAgentd::always(1), "tok");
    fake.publish(home.path());
    EXPECT_EQ(text(drive(request(Ensure::Yes, "list_processes"))), "ok 1");
    EXPECT_EQ(fake.health_probes(), 1u);
    ASSERT_EQ(fake.rpc_requests().size(), 1u);
    EXPECT_EQ(fake.rpc_requests()[0].method, "list_processes");

    ClientTimings quick;
    quick.probe_timeout_ms = 100;
    // A service that does not answer its probe, or none at the recorded port: nothing is sent,
    // and the request is left to the start.
    fake.set_hanging(true);
    ServiceCall hung(request(Ensure::Yes, "list_processes"), quick);
    EXPECT_EQ(text(drive(hung)), "no answer");
    EXPECT_EQ(hung.take_request().method, "list_processes");
    home.write("runtime.json", R"({"port":)" + std::to_string(dead_port()) + R"(,"token":"t"})");
    EXPECT_EQ(text(drive(request(Ensure::Yes), quick)), "no answer");
    EXPECT_EQ(fake.rpc_requests().size(), 1u);
}

TEST(ServiceCall, AReadGoesOutBesideItsProbeAndWaitsForIt) {
    TempHome home;
    FakeAgentd fake(FakeAgentd::always(1), "tok");
    fake.publish(home.path());
    ServiceCall read(read_request("list_processes", Json::object(), 5, raw_reply));
    ServiceCall change(request(Ensure::Yes, "stop_process"));
    EXPECT_EQ(read.current().size(), 2u);    // probe and request at once
    EXPECT_EQ(change.current().size(), 1u);  // the probe alone
    EXPECT_EQ(text(drive(read)), "ok 1");
    EXPECT_EQ(text(drive(change)), "ok 1");
    EXPECT_EQ(fake.health_probes(), 2u);
    EXPECT_EQ(fake.rpc_requests().size(), 2u);

    // A reply read to its end shows the service healthy: the probe is not waited for.
    ServiceCall replied(read_request("list_processes", Json::object(), 5, raw_reply));
    run_to_end(*replied.current().back());
    replied.advance();
    EXPECT_TRUE(replied.ended());
    EXPECT_EQ(text(replied.take_answer()), "ok 1");

    // When the probe finds no healthy service first, the request goes to the start, to be sent
    // again.
    ClientTimings quick;
    quick.probe_timeout_ms = 100;
    fake.set_hanging(true);
    ServiceCall hung(read_request("list_processes", Json::object(), 5, raw_reply), quick);
    EXPECT_EQ(text(drive(hung)), "no answer");
    ServiceRequest left = hung.take_request();
    EXPECT_EQ(left.method, "list_processes");
    EXPECT_TRUE(left.changes_nothing);
}
