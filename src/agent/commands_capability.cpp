// Skill management, MCP catalog and tools, approvals and run history, capability preferences.
#include "agent/client.h"
#include "agent/command_frame.h"
#include "agent/command_groups.h"
#include "agent/records/history.h"
#include "agent/records/mcp_catalog.h"

namespace norvanta::agent {
namespace {

using Strings = std::vector<std::string>;

// Plans the install of a skill from the hub; the long read timeout of 1800 seconds leaves room for
// downloads and dependencies.
RequestPlan install_local_skill_from_clawhub(const CommandCall& call) {
    ArgumentReader args(call);
    auto slug = args.required<std::string>("slug");
    auto install_deps = args.optional<bool>("installDeps");
    // After a failed read the reader hands out default values, so the failure must be checked
    // before slug or install_deps is used. The planners below follow the same order.
    if (args.failure()) return reject_failure(args);
    if (auto checked = check_clawhub_slug(slug); !checked) return Reply::reject(checked.error());
    // The slug "pdf-tools" is sent as "clawhub:pdf-tools". Slugs containing a colon were refused
    // above, so the prefix holds the only one. Dependencies are installed only on request.
    Json params = {{"installDeps", install_deps.value_or(false)}, {"sourcePath", "clawhub:" + slug}};
    return service_request("install_skill", std::move(params), kLongReadTimeoutSecs, raw_reply);
}

// uninstall_local_skill and setup_local_python_skill_env: one existing skill by name.
Reply skill_by_name(const CommandCall& call, const char* method, std::uint64_t timeout) {
    ArgumentReader args(call);
    auto name = args.required<std::string>("name");
    if (args.failure()) return reject_failure(args);
    // The folder check runs before call_agent, so an unknown skill is refused without starting the
    // service.
    if (auto checked = check_skill_name(name); !checked) return Reply::reject(checked.error());
    // Blocks the calling thread for the start and the whole request, which is why its two commands
    // are registered as AgentWorker and not as plans.
    return raw_reply(call_agent(Ensure::Yes, method, Json{{"name", name}}, timeout));
}

Reply uninstall_local_skill(const CommandCall& call, AppHost&) {
    return skill_by_name(call, "uninstall_skill", kShortReadTimeoutSecs);
}

// Uses the long limit, up to 1800 seconds for a read, where the uninstall above allows 5.
Reply setup_local_python_skill_env(const CommandCall& call, AppHost&) {
    return skill_by_name(call, "setup_python_skill_env", kLongReadTimeoutSecs);
}

// Takes no arguments, so planning cannot fail; the service is started first because of the mode
// given at registration.
RequestPlan ensure_local_managed_python(const CommandCall&) {
    return service_request("ensure_managed_python", Json::object(), kLongReadTimeoutSecs, raw_reply);
}

RequestPlan get_local_mcp_catalog(const CommandCall& call) {
    ArgumentReader args(call);
    auto refresh = args.optional<bool>("refresh");
    if (args.failure()) return reject_failure(args);
    // A missing refresh is sent as false, so the service always gets an explicit value.
    Json params = {{"refresh", refresh.value_or(false)}};
    // The catalog is decoded into its record and encoded again rather than passed through; a reply
    // that does not fit is rejected with this prefix and the decoder's message.
    return service_request("get_mcp_catalog", std::move(params), kLongReadTimeoutSecs,
                           decoded_answer<LocalMcpCatalog>("agentd_mcp_catalog_decode_failed:"));
}

RequestPlan invoke_local_mcp_tool(const CommandCall& call) {
    ArgumentReader args(call);
    // Arguments are read in declared order and the first failure wins: if serverName and toolName
    // are both missing, the error is about serverName.
    auto server_name = args.required<std::string>("serverName");
    auto tool_name = args.required<std::string>("toolName");
    auto arguments = args.optional<Json>("arguments");
    auto timeout_ms = args.optional<std::uint32_t>("timeoutMs");
    if (args.failure()) return reject_failure(args);
    // A missing arguments value becomes an empty object, while a missing timeoutMs becomes null.
    // The timeout is only forwarded to the service; the read limit on this side stays at 1800
    // seconds whatever its value.
    Json params = {{"serverName", server_name},
                   {"toolName", tool_name},
                   {"arguments", arguments.value_or(Json::object())},
                   {"timeoutMs", value_or_null(timeout_ms)}};
    return service_request("run_mcp_tool", std::move(params), kLongReadTimeoutSecs, raw_reply);
}

// Each approval must decode into LocalApproval, since the list is decoded as a whole: one that
// does not fit rejects the entire answer.
RequestPlan list_local_approvals(const CommandCall&) {
    return service_request("list_approvals", Json::object(), kShortReadTimeoutSecs,
                           decoded_answer<std::vector<LocalApproval>>("agentd_approvals_decode_failed:"));
}

// Shared by approve and deny, which differ only in the fixed decision text. The approval id is not
// checked here, so an unknown one is left for the service to judge.
RequestPlan resolve_approval(const CommandCall& call, const char* decision) {
    ArgumentReader args(call);
    auto approval_id = args.required<std::string>("approvalId");
    if (args.failure()) return reject_failure(args);
    Json params = {{"approvalId", approval_id}, {"decision", decision}};
    return service_request("resolve_approval", std::move(params), kShortReadTimeoutSecs, raw_reply);
}

RequestPlan approve_local_approval(const CommandCall& call) { return resolve_approval(call, "approve"); }
RequestPlan deny_local_approval(const CommandCall& call) { return resolve_approval(call, "deny"); }

RequestPlan list_local_run_history(const CommandCall& call) {
    ArgumentReader args(call);
    auto limit = args.optional<std::uint32_t>("limit");
    if (args.failure()) return reject_failure(args);
    // Without a limit 20 is sent; a given value, 0 included, is forwarded unchanged.
    Json params = {{"limit", limit.value_or(20)}};
    return service_request("list_run_history", std::move(params), kShortReadTimeoutSecs,
                           decoded_answer<std::vector<LocalRunHistoryItem>>("agentd_run_history_decode_failed:"));
}

// Answers with the service's raw result, or with its error text when the request fails.
RequestPlan sync_local_capabilities(const CommandCall&) {
    return service_request("sync_capabilities", Json::object(), kShortReadTimeoutSecs, raw_reply);
}

RequestPlan update_local_capability_preferences(const CommandCall& call) {
    ArgumentReader args(call);
    auto profile = args.optional<std::string>("profile");
    auto packs = args.optional<Strings>("enabledPacks");
    if (args.failure()) return reject_failure(args);
    Json params = Json::object();
    // Both keys are sent even when their argument is missing, with null in its place, so the
    // service can tell an absent value from a given one.
    params["profile"] = value_or_null(profile);
    // Only a missing list turns into null; an empty list still goes through the conversion and
    // stays distinct from it.
    params["enabledPacks"] = packs ? string_list_to_json_value(*packs) : Json(nullptr);
    return service_request("update_capability_preferences", std::move(params), kShortReadTimeoutSecs, raw_reply);
}

}  // namespace

// The mode given here decides whether a command may start the service. The listings, the approval
// decisions and the sync use AgentRequest, so they fail with an error text when the service is
// down instead of launching it.
void register_capability_commands(CommandRegistry& registry) {
    add_request_command(registry, "install_local_skill_from_clawhub", CommandMode::AgentStartThenRequest,
                        install_local_skill_from_clawhub);
    // These two are added directly because they are complete bodies and not planners; they ask for
    // the start themselves through Ensure::Yes.
    registry.add("uninstall_local_skill", CommandMode::AgentWorker, uninstall_local_skill);
    registry.add("setup_local_python_skill_env", CommandMode::AgentWorker, setup_local_python_skill_env);
    add_request_command(registry, "ensure_local_managed_python", CommandMode::AgentStartThenRequest,
                        ensure_local_managed_python);
    add_request_command(registry, "get_local_mcp_catalog", CommandMode::AgentRequest, get_local_mcp_catalog);
    add_request_command(registry, "invoke_local_mcp_tool", CommandMode::AgentStartThenRequest, invoke_local_mcp_tool);
    add_request_command(registry, "list_local_approvals", CommandMode::AgentRequest, list_local_approvals);
    add_request_command(registry, "approve_local_approval", CommandMode::AgentRequest, approve_local_approval);
    add_request_command(registry, "deny_local_approval", CommandMode::AgentRequest, deny_local_approval);
    add_request_command(registry, "list_local_run_history", CommandMode::AgentRequest, list_local_run_history);
    add_request_command(registry, "sync_local_capabilities", CommandMode::AgentRequest, sync_local_capabilities);
    // Unlike the sync above, saving preferences starts the service first, so a change can be made
    // while it is down.
    add_request_command(registry, "update_local_capability_preferences", CommandMode::AgentStartThenRequest,
                        update_local_capability_preferences);
}

}  // namespace norvanta::agent
