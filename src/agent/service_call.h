// A command's request to the agent service as the exchanges it takes, for an owner that drives
// sockets without blocking (the GUI thread's event loop): the health probe first when the
// request needs a running service, then the request itself. Starting a service that does not
// answer its probe waits, so that is left to `start_and_send` on a thread that may block.
#pragma once

#include <memory>
#include <optional>

#include "agent/client.h"
#include "agent/rpc_exchange.h"
#include "core/command.h"

namespace norvanta::agent {

class ServiceCall {
public:
    explicit ServiceCall(ServiceRequest request, ClientTimings timings = {});

    // The exchange to drive now; null once the call has ended.
    RpcExchange* current() { return exchange_.get(); }
    // After `current()` is done: the next exchange, or the end of the call.
    void advance();

    // Once ended: the answer; none when the probe found no healthy service (then the request
    // goes to `start_and_send`).
    std::optional<Reply> take_answer() { return std::move(answer_); }
    ServiceRequest take_request() { return std::move(request_); }

private:
    void send(const RuntimeMeta& meta);

    ServiceRequest request_;
    ClientTimings timings_;
    bool probing_ = false;
    RuntimeMeta probed_;
    std::unique_ptr<RpcExchange> exchange_;
    std::optional<Reply> answer_;
};

// What a call that ended without an answer leaves to a worker: the service started (or the
// start in progress shared), then the request sent as the blocking client sends it.
Reply start_and_send(const ServiceRequest& request);

}  // namespace norvanta::agent
