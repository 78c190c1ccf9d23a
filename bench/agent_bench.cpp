/*
 * Measures what a call to the local agent service costs from native code, against a baseline of
 * bare socket traffic. start_bench_agent fills a BenchAgent with the port and one prebuilt
 * request, so building it never enters a timing; the timing functions only read that state, and
 * stop_bench_agent clears the port. A port of 0 means there is nothing to time or stop. Requests
 * run one after another on the calling thread, so the figures are latencies, not throughput.
 */
#include "bench/agent_bench.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "agent/client.h"
#include "agent/listener_owner.h"
#include "agent/rpc_wire.h"

namespace norvanta::bench {
namespace {

using Clock = std::chrono::steady_clock;

bool raw_request(const BenchAgent& agent) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(agent.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A short send counts as failure instead of being continued, and MSG_NOSIGNAL turns a
    // connection closed early into an error return rather than a SIGPIPE that would end the bench.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::send(fd, agent.header.data(), agent.header.size(), MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(agent.header.size()) &&
              ::send(fd, agent.body.data(), agent.body.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(agent.body.size());
    std::size_t total = 0;
    char buffer[16384];
    // The reply ends when the service closes the connection (recv returns 0), so the time covers
    // the whole reply without parsing its length. After a failed connect or send, `ok` is false
    // and nothing is read.
    for (ssize_t got; ok && (got = ::recv(fd, buffer, sizeof buffer, 0)) != 0;) {
        if (got < 0) ok = false;
        else total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // Any byte counts as a reply; its content is not examined.
    return ok && total > 0;
}

// The clock is read only before and after the whole loop, so its cost is spread over `count`,
// which must be above zero.
template <class Work>
double mean_ms(int count, Work work) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count;
}

}  // namespace

BenchAgent start_bench_agent(const std::string& program_dir) {
    BenchAgent agent;
    agent::StartOptions options;
    options.exe_dir = program_dir;
    auto meta = agent::ensure_agentd_running(options);
    if (!meta) {
        agent.error = meta.error();
        return agent;
    }
    auto request = agent::build_rpc_request("list_processes", Json::object(), meta->token);
    if (!request) {
        agent.error = request.error();
        return agent;
    }
    // Set only after the request is built, so a nonzero port implies a usable header and body.
    agent.port = meta->port;
    agent.header = request->header;
    agent.body = request->body;
    return agent;
}

void stop_bench_agent(BenchAgent& agent) {
    if (agent.port == 0) return;
    (void)agent::stop_agentd(agent.port);
    // Makes a second stop do nothing.
    agent.port = 0;
}

bool time_raw_agent_requests(const BenchAgent& agent, int warm, std::size_t count, int batch,
                             std::vector<double>& into) {
    for (int i = 0; i < warm; ++i)
        if (!raw_request(agent)) return false;
    // `count` is rounded up to whole batches: 10 with a batch of 4 runs 12 requests and gives 3
    // samples. `batch` must be positive, or the loop would not advance.
    for (std::size_t done = 0; done < count; done += static_cast<std::size_t>(batch)) {
        const auto start = Clock::now();
        // Samples of earlier batches stay in `into` when a later request fails.
        for (int j = 0; j < batch; ++j)
            if (!raw_request(agent)) return false;
        into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / batch);
    }
    return true;
}

void print_agent_breakdown(const BenchAgent& agent) {
    constexpr int kRounds = 200;
    const double raw = mean_ms(kRounds, [&] { (void)raw_request(agent); });
    const double listeners =
        mean_ms(kRounds, [&] { (void)agent::loopback_listener_owned_by(agent.port, ::geteuid()); });
    // The check the client makes: the far end of its own connection, one connection kept for it.
    double owner = -1;
    // If the socket or the connect fails, `owner` keeps its -1 and is printed as such.
    if (int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); fd >= 0) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(agent.port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            owner = mean_ms(kRounds, [&] { (void)agent::loopback_peer_owned_by(fd, agent.port, ::geteuid()); });
        ::close(fd);
    }
    const double probe = mean_ms(kRounds, [&] { (void)agent::is_agentd_healthy(agent.port); });
    const double rpc = mean_ms(
        kRounds, [] { (void)agent::agentd_rpc("list_processes", Json::object(), agent::kShortReadTimeoutSecs); });
    const double ensured = mean_ms(kRounds, [] {
        if (agent::ensure_agentd_running())
            (void)agent::agentd_rpc("list_processes", Json::object(), agent::kShortReadTimeoutSecs);
    });
    // The raw requests above follow each other at once; a page call reaches a service that has
    // been idle for the page's own round trip. The same raw request after such a pause (the
    // pause's own time taken away) shows what that idle costs on this machine.
    const auto pause = std::chrono::microseconds(500);
    const double pause_alone = mean_ms(kRounds, [&] { std::this_thread::sleep_for(pause); });
    // A sleep overshoots its nominal length, so the measured mean is subtracted, not 0.5: 0.80 ms
    // together less 0.56 ms alone leaves 0.24 ms.
    const double raw_after_pause = mean_ms(kRounds,
                                           [&] {
                                               std::this_thread::sleep_for(pause);
                                               (void)raw_request(agent);
                                           }) -
                                   pause_alone;
    std::printf(
        "agent client, native, mean of %d (ms): raw request %.3f; owner check of the connection %.3f (of every "
        "listener of the port %.3f); health probe "
        "%.3f; request through the client %.3f (%.2fx); probe + request %.3f (%.2fx); raw request after 0.5 ms "
        "idle %.3f\n",
        kRounds, raw, owner, listeners, probe, rpc, rpc / raw, ensured, ensured / raw, raw_after_pause);
}

}  // namespace norvanta::bench
