// start_local_agent_service, stop_local_agent_service, invoke_local_agent_rpc,
// get_local_agent_status, list_local_skills, list_local_mcp_servers.
#include "agent/client.h"
#include "agent/command_frame.h"
#include "agent/command_groups.h"
#include "agent/mcp_scan.h"
#include "agent/skill_scan.h"
#include "agent/status_builder.h"

namespace norvanta::agent {
namespace {

Reply start_local_agent_service(const CommandCall&, AppHost&) { return reply_from(ensure_agentd_running()); }

Reply stop_local_agent_service(const CommandCall&, AppHost&) {
    // The port is read from the runtime metadata at each call and not kept, so the stop goes to
    // the port recorded at that moment.
    return raw_reply(stop_agentd(read_runtime_meta().port));
}

// Passes a method chosen by the caller to the service and returns the answer through raw_reply,
// since the type of the answer is not known here.
RequestPlan invoke_local_agent_rpc(const CommandCall& call) {
    ArgumentReader args(call);
    auto method = args.required<std::string>("method");
    auto params = args.optional<Json>("params");
    auto long_running = args.optional<bool>("longRunning");
    // A Reply can stand in for a RequestPlan: the command is then answered at once and no request
    // is made.
    if (args.failure()) return Reply::reject(*args.failure());
    // longRunning picks the read timeout and nothing else; it is not sent to the service. Left
    // out, it counts as false and the short timeout applies.
    const std::uint64_t timeout = long_running.value_or(false) ? kLongReadTimeoutSecs : kShortReadTimeoutSecs;
    return service_request(method, params.value_or(Json::object()), timeout, raw_reply);
}

Reply get_local_agent_status(const CommandCall&, AppHost&) { return reply_from(build_local_agent_status()); }

// Asks the service when it answers its probe; otherwise lists from the agent home.
template <class Scan>
Reply capability_listing(const char* method, std::string_view decode_code, Scan scan) {
    // The fallback is chosen by the probe alone. If the probe succeeds and the request below then
    // fails, scan is not tried and the failure is what decoded_reply works from. A listing does
    // not ask for the service to be started.
    if (!is_agentd_healthy(read_runtime_meta().port)) return Reply{true, decode::encode_text(scan())};
    return decoded_reply<std::vector<LocalCapabilitySummary>>(agentd_rpc(method, Json::object(), kShortReadTimeoutSecs),
                                                              decode_code);
}

Reply list_local_skills(const CommandCall&, AppHost&) {
    return capability_listing("list_skills", "agentd_skills_decode_failed:", scan_local_skills);
}

Reply list_local_mcp_servers(const CommandCall&, AppHost&) {
    // read_local_mcp_servers is handed over uncalled and runs only when the probe fails, so a
    // healthy service costs no local scan.
    return capability_listing("list_mcp_servers", "agentd_mcp_decode_failed:", read_local_mcp_servers);
}

}  // namespace

void register_service_commands(CommandRegistry& registry) {
    registry.add("start_local_agent_service", CommandMode::AgentWorker, start_local_agent_service);
    registry.add("stop_local_agent_service", CommandMode::AgentWorker, stop_local_agent_service);
    add_request_command(registry, "invoke_local_agent_rpc", CommandMode::AgentRequest, invoke_local_agent_rpc);
    registry.add("get_local_agent_status", CommandMode::AgentWorker, get_local_agent_status);
    registry.add("list_local_skills", CommandMode::AgentWorker, list_local_skills);
    registry.add("list_local_mcp_servers", CommandMode::AgentWorker, list_local_mcp_servers);
}

}  // namespace norvanta::agent
