#include "agent/client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "agent/agentd_launch.h"
#include "agent/listener_owner.h"
#include "agent/rpc_wire.h"

namespace norvanta::agent {
namespace {

class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Connects to 127.0.0.1:port; the error is the system's description.
Result<int> connect_loopback(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(os_error_text(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int error = errno;
        ::close(fd);
        return fail(os_error_text(error));
    }
    return fd;
}

void set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    (void)::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

// Writes `head` then `tail` as one stream, in as few segments as the kernel allows: a request
// split over two writes costs the service a second wake-up before it can answer.
Status write_all(int fd, std::string_view head, std::string_view tail = {}) {
    while (!head.empty() || !tail.empty()) {
        iovec parts[2] = {{const_cast<char*>(head.data()), head.size()}, {const_cast<char*>(tail.data()), tail.size()}};
        msghdr message{};
        message.msg_iov = head.empty() ? parts + 1 : parts;
        message.msg_iovlen = head.empty() ? 1 : 2;
        ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        auto done = static_cast<std::size_t>(sent);
        const std::size_t from_head = std::min(done, head.size());
        head.remove_prefix(from_head);
        tail.remove_prefix(done - from_head);
    }
    return ok_status();
}

Result<std::string> read_to_end(int fd) {
    std::string out;
    char buffer[16384];
    for (;;) {
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got == 0) return out;
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

bool owned_by_current_user(int fd, std::uint16_t port) { return loopback_peer_owned_by(fd, port, ::geteuid()); }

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
    Result<RuntimeMeta> outcome = fail("agentd_start_timeout");
};

StartFlight& start_flight() {
    static StartFlight flight;
    return flight;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

bool is_agentd_healthy(std::uint16_t port, const ClientTimings& timings) {
    if (port == 0) return false;
    auto fd = connect_loopback(port);
    if (!fd) return false;
    Socket socket(*fd);
    if (!owned_by_current_user(socket.fd(), port)) return false;
    set_timeout(socket.fd(), SO_RCVTIMEO, std::chrono::milliseconds(timings.probe_timeout_ms));
    set_timeout(socket.fd(), SO_SNDTIMEO, std::chrono::milliseconds(timings.probe_timeout_ms));
    if (!write_all(socket.fd(), kHealthRequest)) return false;
    return read_to_end(socket.fd()).ok();
}

void with_agentd_start_lock(const std::function<void()>& work) {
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

Result<RuntimeMeta> start_agentd_after_failed_probe(const StartOptions& options) {
    // A restart holding the start lock on this thread starts the service itself.
    if (t_start_lock_depth > 0) return start_agentd(options);

    StartFlight& flight = start_flight();
    std::unique_lock lock(flight.mutex);
    if (flight.running) {
        const std::uint64_t joined = flight.generation;
        flight.done.wait(lock, [&] { return flight.generation != joined; });
        return flight.outcome;
    }
    flight.running = true;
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
    const RuntimeMeta meta = read_runtime_meta();
    auto fd = connect_loopback(meta.port);
    if (!fd) return fail("agentd_connect_failed:" + fd.error());
    Socket socket(*fd);
    if (!owned_by_current_user(socket.fd(), meta.port))
        return fail("agentd_connect_failed:the listener on 127.0.0.1:" + std::to_string(meta.port) +
                    " does not belong to the current user");
    set_timeout(socket.fd(), SO_RCVTIMEO, std::chrono::seconds(read_timeout_secs));
    set_timeout(socket.fd(), SO_SNDTIMEO, std::chrono::milliseconds(timings.write_timeout_ms));

    auto request = build_rpc_request(method, params, meta.token);
    if (!request) return request.failure();
    if (auto written = write_all(socket.fd(), request->header, request->body); !written) {
        // A service that refuses a request before reading all of it may have answered already
        // (its own error, e.g. a body over its limit): that answer is the better report.
        auto early = read_to_end(socket.fd());
        if (early && !early->empty()) {
            auto answer = interpret_rpc_reply(*early);
            if (!answer && !is_transport_error(answer.error())) return answer;
        }
        return fail("agentd_request_write_failed:" + written.error());
    }
    auto reply = read_to_end(socket.fd());
    if (!reply) return fail("agentd_request_read_failed:" + reply.error());
    return interpret_rpc_reply(*reply);
}

bool wait_agentd_stopped(std::uint16_t port, const ClientTimings& timings) {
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
    if (is_transport_error(reply.error())) {
        if (!wait_agentd_stopped(port, timings)) return fail("agentd_stop_timeout:" + reply.error());
        outcome["already_stopped"] = false;
        outcome["ok"] = true;
        return outcome;
    }
    return reply.failure();
}

}  // namespace norvanta::agent
