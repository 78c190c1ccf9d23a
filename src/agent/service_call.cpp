#include "agent/service_call.h"

namespace norvanta::agent {

ServiceCall::ServiceCall(ServiceRequest request, ClientTimings timings)
    : request_(std::move(request)), timings_(timings) {
    if (!request_.ensure_running) {
        send(read_runtime_meta());
        return;
    }
    probed_ = read_runtime_meta();
    if (probed_.port == 0) {  // no service recorded: it must be started
        ended_ = true;
        return;
    }
    // A request that changes nothing goes out first and its probe beside it: a reply read to its
    // end shows the service healthy as the probe would, so the call need not wait for the probe.
    // If the probe finds the service unhealthy first, whatever came of the request is dropped and
    // the request sent again once a service has been started.
    if (request_.changes_nothing) send(probed_);
    probe_ = health_probe(probed_.port, timings_);
}

std::vector<RpcExchange*> ServiceCall::current() {
    std::vector<RpcExchange*> exchanges;
    if (ended_) return exchanges;
    if (probe_) exchanges.push_back(probe_.get());
    if (sent_) exchanges.push_back(sent_.get());
    return exchanges;
}

void ServiceCall::advance() {
    if (ended_) return;
    take_sent();
    if (outcome_ && replied_) return finish();
    if (probe_ && probe_->next() == RpcExchange::Next::Done) {
        const bool healthy = probe_outcome(*probe_);
        probe_.reset();
        if (!healthy) {
            ended_ = true;
            return;
        }
        // The request goes to the service that has just answered its probe.
        if (!sent_ && !outcome_) send(probed_);
        take_sent();
    }
    if (outcome_ && !probe_) finish();
}

void ServiceCall::take_sent() {
    if (!sent_ || sent_->next() != RpcExchange::Next::Done) return;
    replied_ = probe_outcome(*sent_);  // the probe's own test of health
    outcome_ = rpc_outcome(*sent_);
    sent_.reset();
}

void ServiceCall::finish() {
    answer_ = request_.answer(*outcome_);
    ended_ = true;
}

void ServiceCall::send(const RuntimeMeta& meta) {
    sent_ = rpc_request(meta, request_.method, request_.params, request_.timeout_secs, timings_);
}

Reply start_and_send(const ServiceRequest& request) {
    auto started = start_agentd_after_failed_probe();
    if (!started) return request.answer(started.failure());
    return request.answer(agentd_rpc(request.method, request.params, request.timeout_secs));
}

}  // namespace norvanta::agent
