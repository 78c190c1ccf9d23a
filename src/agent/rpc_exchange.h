// One probe or request to the agent service over a non-blocking loopback connection, stepped
// by its owner whenever the socket is ready: nothing here waits, so an event loop can drive
// many of them on one thread. Same bytes, same listener-owner check and same error texts as the
// blocking client (`is_agentd_healthy`, `agentd_rpc`), which the outcome functions below give.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "agent/rpc_wire.h"
#include "core/json_text.h"
#include "core/result.h"

namespace norvanta::agent {

struct ExchangeLimits {
    std::chrono::milliseconds write{5000};  // connecting, and each wait to write
    std::chrono::milliseconds read{5000};   // each wait for more of the reply
};

// Where an exchange failed, with the system's description (or the encoder's error).
struct ExchangeFault {
    enum class Stage { Connect, Owner, Encode, Write, Read };
    Stage stage;
    std::string text;
};

class RpcExchange {
public:
    enum class Next { Write, Read, Done };  // what the exchange waits for

    // Connects to 127.0.0.1:port; once connected and the listener found to be the current
    // user's, sends the request (or ends with its encoding error) and reads until the service
    // closes. Goes as far as it can at once.
    RpcExchange(std::uint16_t port, Result<RpcRequestBytes> request, ExchangeLimits limits);
    ~RpcExchange();
    RpcExchange(const RpcExchange&) = delete;
    RpcExchange& operator=(const RpcExchange&) = delete;

    int fd() const { return fd_; }
    Next next() const { return next_; }
    std::uint16_t port() const { return port_; }
    // How long the present wait may last; each step that makes progress starts it again.
    std::chrono::milliseconds limit() const;
    // The socket is ready for `next()` (or may be: a step that finds nothing to do waits on).
    void step();
    // The present wait outlasted `limit()`.
    void time_out();

    // When done: what the service sent, and the fault that ended the exchange, if any. After
    // a write fault the service's early answer (its own error) may have been read as well.
    const std::string& received() const { return received_; }
    const std::optional<ExchangeFault>& fault() const { return fault_; }

private:
    enum class Phase { Connecting, Writing, Reading, Done };
    void connected();
    void write_some();
    void read_some();
    void read_failed(std::string text);
    void finish();
    void fail_at(ExchangeFault::Stage stage, std::string text);

    int fd_ = -1;
    std::uint16_t port_;
    Result<RpcRequestBytes> request_;
    ExchangeLimits limits_;
    std::size_t written_ = 0;
    Phase phase_ = Phase::Connecting;
    Next next_ = Next::Write;
    std::string received_;
    std::optional<ExchangeFault> fault_;
};

// Runs the exchange to its end on the calling thread, waiting for its socket with poll() within
// its limits: the blocking client's way of driving it.
void run_to_end(RpcExchange& exchange);

// A finished probe: healthy when it ran to the end without a fault (the answer is not examined).
bool probe_outcome(const RpcExchange& probe);

// A finished request: the reply's `result` or the blocking client's error text for the same
// failure.
Result<Json> rpc_outcome(const RpcExchange& request);

}  // namespace norvanta::agent
