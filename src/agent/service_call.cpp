#include "agent/service_call.h"

namespace norvanta::agent {

ServiceCall::ServiceCall(ServiceRequest request, ClientTimings timings)
    : request_(std::move(request)), timings_(timings) {
    if (!request_.ensure_running) {
        send(read_runtime_meta());
        return;
    }
    probed_ = read_runtime_meta();
    if (probed_.port == 0) return;  // no service recorded: it must be started
    probing_ = true;
    exchange_ = health_probe(probed_.port, timings_);
}

void ServiceCall::advance() {
    if (!exchange_ || exchange_->next() != RpcExchange::Next::Done) return;
    if (probing_) {
        probing_ = false;
        const bool healthy = probe_outcome(*exchange_);
        exchange_.reset();
        // The request goes to the service that has just answered its probe.
        if (healthy) send(probed_);
        return;
    }
    answer_ = request_.answer(rpc_outcome(*exchange_));
    exchange_.reset();
}

void ServiceCall::send(const RuntimeMeta& meta) {
    exchange_ = rpc_request(meta, request_.method, request_.params, request_.timeout_secs, timings_);
}

Reply start_and_send(const ServiceRequest& request) {
    auto started = start_agentd_after_failed_probe();
    if (!started) return request.answer(started.failure());
    return request.answer(agentd_rpc(request.method, request.params, request.timeout_secs));
}

}  // namespace norvanta::agent
