// The native side of the agent-call timings: a running agent service in the bench's home, raw
// requests to it (the client's bytes on a fresh connection, nothing else), and where the
// client's own time goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace norvanta::bench {

struct BenchAgent {
    std::uint16_t port = 0;
    std::string header;  // the request the client sends for list_processes
    std::string body;
    std::string error;  // set when the service could not be started
};

// Starts the agent service of the program in `program_dir` (its resources/cli).
BenchAgent start_bench_agent(const std::string& program_dir);
void stop_bench_agent(BenchAgent& agent);

// `warm` untimed then `count` timed raw requests, sequentially, each run of `batch` giving one
// per-call sample (ms) into `into`. False when a request gets no reply.
bool time_raw_agent_requests(const BenchAgent& agent, int warm, std::size_t count, int batch,
                             std::vector<double>& into);

// The client's parts, each timed alone: the listener-owner check, the health probe, one
// request through the client, and a probe followed by the request.
void print_agent_breakdown(const BenchAgent& agent);

}  // namespace norvanta::bench
