// The program's side of the link to the local agent service: health probe, start, one RPC
// request, stop. Each probe and request opens its own loopback connection at the port of the
// runtime record read just before, and closes it afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "agent/home.h"
#include "agent/rpc_exchange.h"
#include "core/json_text.h"
#include "core/result.h"

namespace norvanta::agent {

inline constexpr std::uint64_t kShortReadTimeoutSecs = 5;
inline constexpr std::uint64_t kLongReadTimeoutSecs = 1800;

// Waits and counts of the client; tests shorten them.
struct ClientTimings {
    int probe_timeout_ms = 500;
    int write_timeout_ms = 5000;
    int start_polls = 40;
    int stop_probes = 40;
    int poll_interval_ms = 150;
};

// The client's two exchanges, not yet run: the health probe of `port`, and one request to the
// service of `meta`. The blocking calls below run them to the end; an event loop may step them.
std::unique_ptr<RpcExchange> health_probe(std::uint16_t port, const ClientTimings& timings = {});
std::unique_ptr<RpcExchange> rpc_request(const RuntimeMeta& meta, const std::string& method, const Json& params,
                                         std::uint64_t read_timeout_secs, const ClientTimings& timings = {});

// Healthy: a listener of the current user on 127.0.0.1 at `port` read the probe and closed
// the connection (its answer is not examined). Port 0 is never healthy.
bool is_agentd_healthy(std::uint16_t port, const ClientTimings& timings = {});

struct StartOptions {
    // The executable's folder for the script search; the running program's when unset.
    std::optional<std::string> exe_dir;
    ClientTimings timings;
};

// The record of a healthy service, starting one first when none answers. Callers that find
// the service down while a start runs share that start and its outcome.
Result<RuntimeMeta> ensure_agentd_running();
Result<RuntimeMeta> ensure_agentd_running(const StartOptions& options);

// The rest of `ensure_agentd_running` once its probe found no healthy service: starts one
// (or shares the start in progress); a service that has come up meanwhile is taken as it is.
Result<RuntimeMeta> start_agentd_after_failed_probe(const StartOptions& options = {});

// Runs `work` while no other start (or restart) runs in this process.
void with_agentd_start_lock(const std::function<void()>& work);

// One request; the reply's `result`, or an error text. Never starts the service.
Result<Json> agentd_rpc(const std::string& method, const Json& params, std::uint64_t read_timeout_secs,
                        const ClientTimings& timings = {});

// Asks the service on `port` to shut down and waits until it no longer answers.
Result<Json> stop_agentd(std::uint16_t port, const ClientTimings& timings = {});
bool wait_agentd_stopped(std::uint16_t port, const ClientTimings& timings = {});

}  // namespace norvanta::agent
