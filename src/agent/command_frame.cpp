/*
 * Turns a command's plan into an answer. A plan is either a finished reply, usually a rejected
 * argument, or a service request; the request goes through the optional start and one RPC, and its
 * answer function turns the result or error into the reply. Registration wraps each planner so
 * that the command mode settles whether the service is started, and the checks for skill names and
 * slugs let planners refuse bad input before any request.
 */
#include "agent/command_frame.h"

#include <stdexcept>

#include "agent/client.h"
#include "agent/fs_util.h"
#include "agent/home.h"
#include "agent/text_util.h"

namespace norvanta::agent {

Result<Json> call_agent(Ensure ensure, const std::string& method, const Json& params, std::uint64_t timeout_secs) {
    if (ensure == Ensure::Yes) {
        auto started = ensure_agentd_running();
        if (!started) return started.failure();
    }
    return agentd_rpc(method, params, timeout_secs);
}

void add_request_command(CommandRegistry& registry, std::string name, CommandMode mode, RequestPlanner plan) {
    if (mode != CommandMode::AgentRequest && mode != CommandMode::AgentStartThenRequest)
        throw std::logic_error("a request command runs as AgentRequest or AgentStartThenRequest: " + name);
    const bool start_first = mode == CommandMode::AgentStartThenRequest;
    // The mode overrides what the planner set: a read_request registered as AgentRequest ends with
    // ensure_running false, while its changes_nothing stays true. A plan that is already a reply
    // passes through untouched.
    RequestPlanner planned = [plan = std::move(plan), start_first](const CommandCall& call) {
        RequestPlan made = plan(call);
        if (auto* request = std::get_if<ServiceRequest>(&made)) request->ensure_running = start_first;
        return made;
    };
    // The body captures its own copy of the wrapped planner, which must happen before the next
    // line moves the original into the registry.
    CommandBody body = [planned](const CommandCall& call, AppHost&) { return run_request(planned(call)); };
    registry.add(std::move(name), mode, std::move(body), std::move(planned));
}

Reply run_request(RequestPlan plan) {
    if (auto* answer = std::get_if<Reply>(&plan)) return std::move(*answer);
    auto& request = std::get<ServiceRequest>(plan);
    return request.answer(call_agent(request.ensure_running ? Ensure::Yes : Ensure::No, request.method, request.params,
                                     request.timeout_secs));
}

ServiceRequest service_request(std::string method, Json params, std::uint64_t timeout_secs,
                               std::function<Reply(const Result<Json>&)> answer) {
    return ServiceRequest{false, std::move(method), std::move(params), timeout_secs, std::move(answer)};
}

ServiceRequest read_request(std::string method, Json params, std::uint64_t timeout_secs,
                            std::function<Reply(const Result<Json>&)> answer) {
    ServiceRequest request = service_request(std::move(method), std::move(params), timeout_secs, std::move(answer));
    request.ensure_running = true;
    request.changes_nothing = true;
    return request;
}

Reply raw_reply(const Result<Json>& result) {
    if (!result) return Reply::reject(result.error());
    return Reply::resolve(result.value());
}

Status check_skill_name(const std::string& name) {
    // The name must be a single path component before it is joined to the skills folder: ".." or
    // "a/b" gives skill_name_invalid, while a well-formed name without a folder gives
    // skill_not_found.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return fail("skill_name_invalid:" + name);
    if (!is_directory(join_path(join_path(agent_state_dir(), "skills"), name))) return fail("skill_not_found:" + name);
    return ok_status();
}

Status check_clawhub_slug(const std::string& slug) {
    // Single dots are allowed, so "tool-1.2" passes and "tool..2" is refused.
    if (slug.find("..") != std::string::npos || slug.find('/') != std::string::npos ||
        slug.find(':') != std::string::npos || contains_white_space(slug))
        return fail("skill_slug_invalid:" + slug);
    return ok_status();
}

}  // namespace norvanta::agent
