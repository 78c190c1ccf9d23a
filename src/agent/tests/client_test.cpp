/*
 * Tests the client side of the agent service: the bytes of a request, the reading of a reply, the
 * health probe, the lookup of a port's owner, starting and stopping, and the search for the
 * service script. Most of the client tests pair a temporary home with a fake service on a loopback
 * port; the client learns port and token from runtime.json in that home. The start tests steer the
 * launched program through NORVANTA_NODE_PATH, which belongs to the whole process, so each one
 * unsets it before it ends.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "agent/agentd_launch.h"
#include "agent/client.h"
#include "agent/fs_util.h"
#include "agent/listener_owner.h"
#include "agent/rpc_wire.h"
#include "fake_agentd.h"
#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent;
using namespace norvanta::agent::testing;

namespace {

// Short limits for checks that are expected to fail or time out, so that a hung listener costs 100
// ms per probe and not the normal wait.
ClientTimings quick() {
    ClientTimings t;
    t.probe_timeout_ms = 100;
    t.poll_interval_ms = 10;
    t.start_polls = 5;
    t.stop_probes = 5;
    return t;
}

// For a probe that must get its answer: a busy machine may take far longer than `quick` allows to
// accept and close a connection, while a probe of a hung listener still costs the whole limit.
ClientTimings patient() {
    ClientTimings t = quick();
    t.probe_timeout_ms = 10000;
    return t;
}

// Folds both outcomes into one comparable string. They cannot be confused, since JSON text never
// starts with "error:"; a string result would show its quotes.
std::string outcome(const Result<Json>& r) { return r ? r->dump() : "error:" + r.error(); }

// The HTTP status plays no part: a 500 with a result is a success. Only a boolean `ok` of false
// makes a refusal, so "no" is passed over and the result used. A refusal whose error is not a
// string gets the generic code, and a null result differs from a missing one. The head ends at the
// first blank line, whatever stands before it, and without one the reply is invalid.
TEST(RpcReply, InterpretsTheBodyOnly) {
    struct Case {
        std::string reply;
        std::string expected;
    } cases[] = {
        {FakeAgentd::http(R"({"ok":true,"result":1})", 500), "1"},
        {FakeAgentd::http(R"({"ok":false,"error":"nope"})"), "error:nope"},
        {FakeAgentd::http(R"({"ok":false,"error":{"code":1}})"), "error:agentd_rpc_failed"},
        {FakeAgentd::http(R"({"ok":false})"), "error:agentd_rpc_failed"},
        {FakeAgentd::http(R"({"ok":true})"), "error:agentd_missing_result"},
        {FakeAgentd::http(R"({"result":null})"), "null"},
        {FakeAgentd::http(R"({"ok":"no","result":[2]})"), "[2]"},
        {FakeAgentd::http(R"([1])"), "error:agentd_missing_result"},
        {FakeAgentd::http(" \n{\"result\":{\"b\":1,\"a\":2}} \n"), R"({"a":2,"b":1})"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n{}", "error:agentd_invalid_http_response"},
        {"abc", "error:agentd_invalid_http_response"},
        {"", "error:agentd_invalid_http_response"},
        {"\r\n\r\n{\"result\":true}", "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(interpret_rpc_reply(c.reply)), c.expected) << c.reply;

    // Chunked bodies are not decoded: the chunk size line stays in front of the JSON and makes the
    // parse fail. Only the prefix is compared, as the parser's own message follows it.
    auto chunked =
        interpret_rpc_reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nd\r\n{\"result\":1}\r\n0\r\n\r\n");
    ASSERT_FALSE(chunked);
    EXPECT_EQ(chunked.error().rfind("agentd_invalid_json_response:", 0), 0u) << chunked.error();
    // A second JSON value after the first is an error too, while white space around the body was
    // accepted above.
    auto trailing = interpret_rpc_reply(FakeAgentd::http(R"({"result":1} {})"));
    ASSERT_FALSE(trailing);
    EXPECT_EQ(trailing.error().rfind("agentd_invalid_json_response:", 0), 0u);
}

// Parameters are written with sorted keys, so `path` moves from first to last, and a null member
// is sent and not dropped. Content-Length has to equal the byte size of the body, which is why it
// is computed from the expected text.
TEST(RpcRequest, ExactBytes) {
    Json params = Json::parse(R"({"path":"a","encoding":"utf8","maxBytes":null})");
    auto request = build_rpc_request("read_file", params, "tok");
    ASSERT_TRUE(request);
    const std::string body = R"({"method":"read_file","params":{"encoding":"utf8","maxBytes":null,"path":"a"}})";
    EXPECT_EQ(request->body, body);
    EXPECT_EQ(request->header,
              "POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
              "X-Norvanta-Token: tok\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n");
    // An empty token still produces its header line, with nothing after the space.
    auto empty_token = build_rpc_request("m", Json::object(), "");
    ASSERT_TRUE(empty_token);
    EXPECT_NE(empty_token->header.find("X-Norvanta-Token: \r\n"), std::string::npos);
    // Pins the length of the fixed probe request, so an accidental edit of its text shows up here.
    EXPECT_EQ(kHealthRequest.size(), 60u);
}

// The token is copied into a header line, where a line break would begin a new header. A lone CR
// and a lone LF are tried apart from the pair, as each must be refused by itself.
TEST(RpcRequest, RefusesTokensThatWouldInjectHeaders) {
    for (const char* token : {"a\r\nX-Evil: 1", "a\nb", "a\rb"}) {
        auto request = build_rpc_request("m", Json::object(), token);
        ASSERT_FALSE(request);
        EXPECT_EQ(request.error().rfind("agentd_request_encode_failed:", 0), 0u);
    }
}

// Compares the raw bytes that arrived, which also covers how header and body are joined and that
// the token comes from the published file.
TEST(AgentdClient, SendsTheRequestAndReadsTheResult) {
    TempHome home;
    FakeAgentd fake(FakeAgentd::always(Json::parse(R"({"x":1})")), "tok-1");
    fake.publish(home.path());
    auto result = agentd_rpc("read_file", Json::parse(R"({"path":"a","encoding":"utf8","maxBytes":null})"), 5);
    EXPECT_EQ(outcome(result), R"({"x":1})");
    auto requests = fake.rpc_requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string body = R"({"method":"read_file","params":{"encoding":"utf8","maxBytes":null,"path":"a"}})";
    EXPECT_EQ(requests[0].raw,
              "POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
              "X-Norvanta-Token: tok-1\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Repeats part of the reply table over a real socket, where a reply ends when the connection
// closes; the short and empty ones show that an early close is reported as an invalid response and
// not as a read failure.
TEST(AgentdClient, ReplyFaultsThroughTheWire) {
    TempHome home;
    FakeAgentd fake;
    fake.publish(home.path());
    struct Case {
        std::string reply;
        std::string expected;
    } cases[] = {
        {FakeAgentd::http(R"({"ok":true,"result":1})", 500), "1"},
        {FakeAgentd::http(R"({"ok":false,"error":"nope"})"), "error:nope"},
        {FakeAgentd::http(R"({"ok":false,"error":{"code":1}})"), "error:agentd_rpc_failed"},
        {FakeAgentd::http(R"({"ok":true})"), "error:agentd_missing_result"},
        {"HTTP/1.1 200 OK\r\nno blank line", "error:agentd_invalid_http_response"},
        {"HTT", "error:agentd_invalid_http_response"},
        {"", "error:agentd_invalid_http_response"},
    };
    for (const auto& c : cases) {
        // The handler refers to `c` of this round, which is fine because the call below finishes
        // before the next round replaces the handler.
        fake.set_handler([&](const RecordedRequest&) { return c.reply; });
        EXPECT_EQ(outcome(agentd_rpc("m", Json::object(), 5)), c.expected) << c.reply;
    }
}

TEST(AgentdClient, ConnectAndReadFailures) {
    TempHome home;
    // Nothing listens on this port, so the connect itself fails, before any request is written.
    home.write("runtime.json", R"({"port":)" + std::to_string(dead_port()) + R"(,"token":"t"})");
    auto refused = agentd_rpc("m", Json::object(), 5);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("agentd_connect_failed:", 0), 0u) << refused.error();

    FakeAgentd fake;
    fake.publish(home.path());
    fake.set_hanging(true);
    // The connection succeeds here but no reply comes, so the read limit of one second runs out
    // and the error names the read, not the connect.
    auto slow = agentd_rpc("m", Json::object(), 1);
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().rfind("agentd_request_read_failed:", 0), 0u) << slow.error();
}

TEST(AgentdClient, TokenWithLineBreakIsNeverSent) {
    TempHome home;
    FakeAgentd fake({}, "a\r\nX-Evil: 1");
    // In the raw string the backslashes reach the file as JSON escapes; parsing turns them into a
    // real CR and LF. The token read by the client is therefore the same as the one the fake was
    // given.
    home.write("runtime.json", R"({"port":)" + std::to_string(fake.port()) + R"(,"token":"a\r\nX-Evil: 1"})");
    auto result = agentd_rpc("m", Json::object(), 5);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().rfind("agentd_request_encode_failed:", 0), 0u);
    // The refusal has to come before sending: an error after the request had gone out would leave
    // an entry here.
    EXPECT_TRUE(fake.rpc_requests().empty());
}

// Healthy means that the probe's connection comes to an end in time. Port 0 and a port without a
// listener fail, and a listener that accepts but stays silent fails once the 100 ms of `quick`
// have passed.
TEST(HealthProbe, AnyListenerThatClosesIsHealthy) {
    FakeAgentd fake;
    EXPECT_TRUE(is_agentd_healthy(fake.port(), patient()));
    EXPECT_FALSE(is_agentd_healthy(0, quick()));
    EXPECT_FALSE(is_agentd_healthy(dead_port(), quick()));
    fake.set_hanging(true);
    EXPECT_FALSE(is_agentd_healthy(fake.port(), quick()));
}

TEST(ListenerOwner, ReadsTheListenersOfThePort) {
    // 127.0.0.1:0xA866 (43110) by uid 1000, 0.0.0.0:43110 by uid 0, an established
    // connection and a listener on another port.
    const std::string v4 =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:A866 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
        "   1: 00000000:A866 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 2 1\n"
        "   2: 0100007F:A866 0100007F:D431 01 00000000:00000000 00:00000000 00000000  2000        0 3 1\n"
        "   3: 0100007F:A867 00000000:0000 0A 00000000:00000000 00:00000000 00000000  3000        0 4 1\n"
        "   4: 0200007F:A866 00000000:0000 0A 00000000:00000000 00:00000000 00000000  4000        0 5 1\n";
    EXPECT_EQ(loopback_listener_uids(v4, false, 43110), (std::vector<uid_t>{1000, 0}));
    const std::string v6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
        "tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000000000000:A866 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000   500        0 1 1\n"
        "   1: 00000000000000000000000001000000:A866 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000   600        0 1 1\n";
    EXPECT_EQ(loopback_listener_uids(v6, true, 43110), (std::vector<uid_t>{500}));
}

// The fake listens from within this process, so its socket belongs to the effective uid of the
// test. The uid plus one stands for some other user, and a port without a listener belongs to
// nobody.
TEST(ListenerOwner, OurOwnListenerIsOurs) {
    FakeAgentd fake;
    EXPECT_TRUE(loopback_listener_owned_by(fake.port(), ::geteuid()));
    EXPECT_FALSE(loopback_listener_owned_by(fake.port(), ::geteuid() + 1));
    EXPECT_FALSE(loopback_listener_owned_by(dead_port(), ::geteuid()));

    // The far end of one connection, asked of the kernel for that socket alone.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(fake.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The fake runs in this process, so the far end has the same owner as `fd`; the lookup needs
    // the connection open, hence the close only after the checks.
    EXPECT_EQ(loopback_peer_owner(fd, fake.port()), std::optional<uid_t>(::geteuid()));
    EXPECT_TRUE(loopback_peer_owned_by(fd, fake.port(), ::geteuid()));
    EXPECT_FALSE(loopback_peer_owned_by(fd, fake.port(), ::geteuid() + 1));
    ::close(fd);
}

TEST(StopAgentd, Outcomes) {
    TempHome home;
    // A probe that times out reads as a stopped service, so the probes get time to answer.
    const ClientTimings t = patient();
    // With nobody listening there is nothing to stop, and that is reported as a success with its
    // own marker.
    EXPECT_EQ(outcome(stop_agentd(dead_port(), t)), R"({"already_stopped":true,"ok":true})");

    FakeAgentd fake;
    fake.publish(home.path());
    // answers, then stops answering the probe
    fake.set_handler([&](const RecordedRequest&) {
        // Hanging is switched on inside the handler, before the reply goes out, so the shutdown
        // call still gets its answer while the probes that follow get none.
        fake.set_hanging(true);
        return FakeAgentd::ok(Json::parse(R"({"stopping":true})"));
    });
    EXPECT_EQ(outcome(stop_agentd(fake.port(), t)), R"({"ok":true,"result":{"stopping":true}})");
    EXPECT_EQ(fake.rpc_requests().back().body, R"({"method":"shutdown","params":{}})");

    // closes without a reply while shutting down
    fake.set_hanging(false);
    // The empty string makes the fake close without a reply. The call itself fails, but the silent
    // probes afterwards show the service gone, so the stop succeeds with `already_stopped` false.
    fake.set_handler([&](const RecordedRequest&) {
        fake.set_hanging(true);
        return std::string();
    });
    EXPECT_EQ(outcome(stop_agentd(fake.port(), t)), R"({"already_stopped":false,"ok":true})");

    // answers but keeps answering the probe
    fake.set_hanging(false);
    fake.set_handler(FakeAgentd::always(nullptr));
    // An accepted shutdown is not enough: the port must also fall silent within the allowed number
    // of probes.
    EXPECT_EQ(outcome(stop_agentd(fake.port(), t)), "error:agentd_stop_timeout");

    // a transport fault and still answering
    fake.set_handler([](const RecordedRequest&) { return std::string("bad"); });
    // The fault of the call is appended to the timeout, so the caller sees both why the request
    // failed and that the service is still there.
    EXPECT_EQ(outcome(stop_agentd(fake.port(), t)), "error:agentd_stop_timeout:agentd_invalid_http_response");

    // the service's own refusal comes back at once
    fake.set_handler([](const RecordedRequest&) { return FakeAgentd::http(R"({"ok":false,"error":"busy"})"); });
    EXPECT_EQ(outcome(stop_agentd(fake.port(), t)), "error:busy");
}

TEST(EnsureAgentd, ReturnsTheRunningServiceWithoutStarting) {
    TempHome home;
    FakeAgentd fake;
    fake.publish(home.path());
    ::setenv("NORVANTA_NODE_PATH", "/nonexistent/node", 1);
    // The program path does not exist, so any attempt to launch would fail; a success proves that
    // the running service was found and used.
    auto meta = ensure_agentd_running();
    ::unsetenv("NORVANTA_NODE_PATH");
    ASSERT_TRUE(meta) << meta.error();
    EXPECT_EQ(meta->port, fake.port());
    EXPECT_EQ(meta->token, fake.token());
}

TEST(EnsureAgentd, SpawnAndStartFailures) {
    TempHome home;
    home.write("runtime.json", R"({"port":)" + std::to_string(dead_port()) + R"(,"token":"t"})");
    StartOptions options;
    options.timings = quick();
    ::setenv("NORVANTA_NODE_PATH", "/nonexistent/node", 1);
    auto missing = ensure_agentd_running(options);
    ASSERT_FALSE(missing);
    // The full text is compared, so the wording of the system error and its number are part of
    // what callers may rely on.
    EXPECT_EQ(missing.error(), "agentd_spawn_failed:No such file or directory (os error 2)");
    ::setenv("NORVANTA_NODE_PATH", "", 1);
    // A variable that is set but empty also ends in a spawn failure. Only the prefix is checked
    // here.
    auto empty = ensure_agentd_running(options);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().rfind("agentd_spawn_failed:", 0), 0u);
    // a program that starts and exits at once never becomes healthy
    ::setenv("NORVANTA_NODE_PATH", "/bin/true", 1);
    auto timeout = ensure_agentd_running(options);
    ::unsetenv("NORVANTA_NODE_PATH");
    ASSERT_FALSE(timeout);
    EXPECT_EQ(timeout.error(), "agentd_start_timeout");
    // the started child was never our child: nothing is left to reap
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means that this process has no children whatever, running or finished. The check
    // covers the whole process, so a child left behind by an earlier test would fail it as well.
    EXPECT_EQ(errno, ECHILD);
}

TEST(EnsureAgentd, CallersFindingAHungServiceShareOneStart) {
    TempHome home;
    FakeAgentd hung;
    hung.set_hanging(true);  // accepts, never answers: every probe runs into its time limit
    hung.publish(home.path());
    // A launcher that counts its starts and exits, so the service never comes up.
    home.write("launch.sh", "#!/bin/sh\necho started >> \"" + home.file("starts") + "\"\n");
    ::chmod(home.file("launch.sh").c_str(), 0755);
    ::setenv("NORVANTA_NODE_PATH", home.file("launch.sh").c_str(), 1);
    StartOptions options;
    options.timings = quick();
    options.timings.start_polls = 10;
    // Each slot starts with an error that the checks below do not accept, so a caller that never
    // stored its outcome is noticed. The vector has its full size before the threads start,
    // because they keep references to its elements.
    std::vector<Result<RuntimeMeta>> outcomes(6, fail("not run"));
    std::vector<std::thread> callers;
    for (auto& outcome : outcomes)
        callers.emplace_back([&outcome, &options] { outcome = ensure_agentd_running(options); });
    // All callers must be done before the outcomes and the start count are read.
    for (auto& caller : callers) caller.join();
    for (const auto& outcome : outcomes) {
        EXPECT_FALSE(outcome);
        if (!outcome) EXPECT_EQ(outcome.error(), "agentd_start_timeout");
    }
    // The script appends one line per run, so a single line means that six callers caused one
    // start.
    EXPECT_EQ(read_file_bytes(home.file("starts")).value_or(""), "started\n");
    // A later caller starts anew.
    EXPECT_FALSE(ensure_agentd_running(options));
    ::unsetenv("NORVANTA_NODE_PATH");
    // The shared outcome is not kept for good: a call made after the failure launches again and
    // adds the second line.
    EXPECT_EQ(read_file_bytes(home.file("starts")).value_or(""), "started\nstarted\n");
}

// The steps build on each other, since every folder made here stays for the later lookups. They go
// from the lowest priority to the highest: development location, ../Resources/cli, then
// resources/cli beside the executable.
TEST(AgentdScript, SearchesFromTheExecutableFolder) {
    TempHome root;  // only used as a scratch tree
    const std::string exe = root.file("app/bin");
    root.make_dir("app/bin");
    auto dev = find_agentd_script(std::nullopt);
    ASSERT_TRUE(dev);
    EXPECT_NE(dev->find("/agentd/norvanta-agentd.mjs"), std::string::npos);

    // no candidate folder: the development location
    EXPECT_EQ(*find_agentd_script(exe), *dev);
    // ../Resources/cli with the script
    root.write("app/Resources/cli/norvanta-agentd.mjs", "");
    EXPECT_EQ(*find_agentd_script(exe), root.file("app/Resources/cli/norvanta-agentd.mjs"));
    // an existing first candidate without the script wins and sends the start to the fallback
    root.make_dir("app/bin/resources/cli");
    // The choice falls on the first folder that exists, before the script is looked for. An empty
    // resources/cli therefore hides the complete ../Resources/cli, and the lookup returns the
    // development location.
    EXPECT_EQ(*find_agentd_script(exe), *dev);
    root.write("app/bin/resources/cli/norvanta-agentd.mjs", "");
    EXPECT_EQ(*find_agentd_script(exe), root.file("app/bin/resources/cli/norvanta-agentd.mjs"));
}

}  // namespace
