/*
 * Talks to the local agent service: probes its port, starts it when the probe fails, sends
 * requests and stops it. A start spawns the script, then polls until the runtime record names a
 * port that answers. Two pieces of process-wide state coordinate starts: a recursive mutex that
 * admits one start or restart at a time, and a shared flight whose outcome goes to callers
 * arriving while it runs. A request starts nothing itself, so callers that need a running service
 * must ensure it first.
 */
#include "agent/client.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "agent/agentd_launch.h"
#include "agent/rpc_wire.h"

namespace norvanta::agent {
namespace {

// Recursive because work run by with_agentd_start_lock may itself start the service, which takes
// this mutex again on the same thread.
std::recursive_mutex& start_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// How deep this thread is inside `with_agentd_start_lock`.
thread_local int t_start_lock_depth = 0;

// The start in progress: callers that find the service down while one runs take its outcome
// instead of queueing for starts of their own, so each call ends within one start's time.
struct StartFlight {
    std::mutex mutex;
    std::condition_variable done;
    bool running = false;
    std::uint64_t generation = 0;
    // A placeholder until the first start ends; waiters read the outcome only after the generation
    // has moved.
    Result<RuntimeMeta> outcome = fail("agentd_start_timeout");
};

StartFlight& start_flight() {
    static StartFlight flight;
    return flight;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

std::unique_ptr<RpcExchange> health_probe(std::uint16_t port, const ClientTimings& timings) {
    const std::chrono::milliseconds limit(timings.probe_timeout_ms);
    return std::make_unique<RpcExchange>(port, RpcRequestBytes{std::string(kHealthRequest), {}},
                                         ExchangeLimits{limit, limit});
}

std::unique_ptr<RpcExchange> rpc_request(const RuntimeMeta& meta, const std::string& method, const Json& params,
                                         std::uint64_t read_timeout_secs, const ClientTimings& timings) {
    return std::make_unique<RpcExchange>(
        meta.port, build_rpc_request(method, params, meta.token),
        ExchangeLimits{std::chrono::milliseconds(timings.write_timeout_ms), std::chrono::seconds(read_timeout_secs)});
}

bool is_agentd_healthy(std::uint16_t port, const ClientTimings& timings) {
    if (port == 0) return false;
    auto probe = health_probe(port, timings);
    run_to_end(*probe);
    return probe_outcome(*probe);
}

void with_agentd_start_lock(const std::function<void()>& work) {
    // The depth object is built after the guard and so destroyed before it: the count drops while
    // the mutex is still held, also when the work throws.
    std::lock_guard guard(start_mutex());
    struct Depth {
        Depth() { ++t_start_lock_depth; }
        ~Depth() { --t_start_lock_depth; }
    } depth;
    work();
}

namespace {

// One start, while no other start or restart runs in this process.
Result<RuntimeMeta> start_agentd(const StartOptions& options) {
    std::lock_guard guard(start_mutex());
    RuntimeMeta meta = read_runtime_meta();
    if (is_agentd_healthy(meta.port, options.timings)) return meta;  // started meanwhile

    const std::string executable = agentd_node_executable();
    auto script = find_agentd_script(options.exe_dir ? options.exe_dir : current_executable_dir());
    if (!script) return script.failure();
    if (auto started = spawn_detached(executable, *script); !started)
        return fail("agentd_spawn_failed:" + started.error());

    // The record is read anew in each round, since the port can change once the new service is up.
    // With the defaults, 40 rounds sleep 150 ms each, so the timeout comes after at least 6
    // seconds plus the time of the probes.
    for (int poll = 0; poll < options.timings.start_polls; ++poll) {
        meta = read_runtime_meta();
        if (is_agentd_healthy(meta.port, options.timings)) return meta;
        sleep_ms(options.timings.poll_interval_ms);
    }
    return fail("agentd_start_timeout");
}

}  // namespace

Result<RuntimeMeta> ensure_agentd_running() { return ensure_agentd_running(StartOptions{}); }

Result<RuntimeMeta> ensure_agentd_running(const StartOptions& options) {
    RuntimeMeta meta = read_runtime_meta();
    if (is_agentd_healthy(meta.port, options.timings)) return meta;
    return start_agentd_after_failed_probe(options);
}

// The depth check must come before the flight: waiting there with the start mutex held would
// deadlock, because the thread running that start needs the same mutex.
Result<RuntimeMeta> start_agentd_after_failed_probe(const StartOptions& options) {
    // A restart holding the start lock on this thread starts the service itself.
    if (t_start_lock_depth > 0) return start_agentd(options);

    StartFlight& flight = start_flight();
    std::unique_lock lock(flight.mutex);
    if (flight.running) {
        const std::uint64_t joined = flight.generation;
        // Waiting for a new generation, rather than for running to turn false, lets a waiter leave
        // even if another start has begun before it wakes.
        flight.done.wait(lock, [&] { return flight.generation != joined; });
        return flight.outcome;
    }
    flight.running = true;
    // The flight's mutex is released during the slow start so that later callers can see it
    // running and wait on the condition.
    lock.unlock();
    Result<RuntimeMeta> outcome = start_agentd(options);
    lock.lock();
    flight.running = false;
    ++flight.generation;
    flight.outcome = outcome;
    flight.done.notify_all();
    return outcome;
}

Result<Json> agentd_rpc(const std::string& method, const Json& params, std::uint64_t read_timeout_secs,
                        const ClientTimings& timings) {
    auto request = rpc_request(read_runtime_meta(), method, params, read_timeout_secs, timings);
    run_to_end(*request);
    return rpc_outcome(*request);
}

bool wait_agentd_stopped(std::uint16_t port, const ClientTimings& timings) {
    // By default up to 40 probes, each followed by a sleep while the service still answers; the
    // probe after the loop covers the last sleep, which makes 41.
    for (int probe = 0; probe < timings.stop_probes; ++probe) {
        if (!is_agentd_healthy(port, timings)) return true;
        sleep_ms(timings.poll_interval_ms);
    }
    return !is_agentd_healthy(port, timings);
}

Result<Json> stop_agentd(std::uint16_t port, const ClientTimings& timings) {
    Json outcome = Json::object();
    if (!is_agentd_healthy(port, timings)) {
        outcome["already_stopped"] = true;
        outcome["ok"] = true;
        return outcome;
    }
    auto reply = agentd_rpc("shutdown", Json::object(), kShortReadTimeoutSecs, timings);
    if (reply) {
        if (!wait_agentd_stopped(port, timings)) return fail("agentd_stop_timeout");
        outcome["ok"] = true;
        outcome["result"] = std::move(*reply);
        return outcome;
    }
    // A service going down may drop the connection before it replies, so a transport error counts
    // as a stop once the port no longer answers. Other errors are returned at once, without
    // waiting.
    if (is_transport_error(reply.error())) {
        if (!wait_agentd_stopped(port, timings)) return fail("agentd_stop_timeout:" + reply.error());
        outcome["already_stopped"] = false;
        outcome["ok"] = true;
        return outcome;
    }
    return reply.failure();
}

}  // namespace norvanta::agent
