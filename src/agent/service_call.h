// A command's request to the agent service as the exchanges it takes, for an owner that drives
// sockets without blocking (the GUI thread's event loop): the health probe first when the
// request needs a running service, then the request itself. A request that changes nothing in
// the service goes out beside its probe; its answer is taken once the service has shown itself
// healthy, by its reply to that request or by answering the probe. Starting a service that does
// not answer its probe waits, so that is left to `start_and_send` on a thread that may block.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "agent/client.h"
#include "agent/rpc_exchange.h"
#include "core/command.h"

namespace norvanta::agent {

class ServiceCall {
public:
    explicit ServiceCall(ServiceRequest request, ClientTimings timings = {});

    // The exchanges under way, the probe first; empty once the call has ended.
    std::vector<RpcExchange*> current();
    // After any of `current()` is done: takes up what has ended and goes on. Only exchanges
    // that are done are closed here; one left unfinished when the call ends closes with it.
    void advance();
    bool ended() const { return ended_; }

    // Once ended: the answer; none when the probe found no healthy service (then the request
    // goes to `start_and_send`).
    std::optional<Reply> take_answer() { return std::move(answer_); }
    ServiceRequest take_request() { return std::move(request_); }

private:
    void send(const RuntimeMeta& meta);
    void take_sent();  // the request's outcome, once its exchange is done
    void finish();

    ServiceRequest request_;
    ClientTimings timings_;
    RuntimeMeta probed_;
    std::unique_ptr<RpcExchange> probe_;
    std::unique_ptr<RpcExchange> sent_;
    std::optional<Result<Json>> outcome_;  // of the request, kept while its probe runs
    bool replied_ = false;                 // the request's exchange ended without a fault
    std::optional<Reply> answer_;
    bool ended_ = false;
};

// What a call that ended without an answer leaves to a worker: the service started (or the
// start in progress shared), then the request sent as the blocking client sends it.
Reply start_and_send(const ServiceRequest& request);

}  // namespace norvanta::agent
