// Files and watches, done by the agent service.
#include "agent/client.h"
#include "agent/command_frame.h"
#include "agent/command_groups.h"
#include "agent/records/watch.h"

namespace norvanta::agent {
namespace {

RequestPlan read_local_file(const CommandCall& call) {
    ArgumentReader args(call);
    auto path = args.required<std::string>("path");
    auto encoding = args.optional<std::string>("encoding");
    auto max_bytes = args.optional<std::uint32_t>("maxBytes");
    if (args.failure()) return reject_failure(args);
    // With path "/tmp/a" alone the service gets encoding "utf8" and maxBytes null. No byte limit
    // is chosen on this side, so the null leaves that choice to the service.
    Json params = {{"path", path}, {"encoding", encoding.value_or("utf8")}, {"maxBytes", value_or_null(max_bytes)}};
    return service_request("read_file", std::move(params), kShortReadTimeoutSecs, raw_reply);
}

RequestPlan write_local_file(const CommandCall& call) {
    ArgumentReader args(call);
    auto path = args.required<std::string>("path");
    auto content = args.required<std::string>("content");
    auto overwrite = args.optional<bool>("overwrite");
    if (args.failure()) return reject_failure(args);
    // A call without overwrite goes out with true, so a caller that does not want that has to pass
    // false itself.
    Json params = {{"path", path}, {"content", content}, {"overwrite", overwrite.value_or(true)}};
    return service_request("write_file", std::move(params), kShortReadTimeoutSecs, raw_reply);
}

// Asks the service for a watch and decodes the answer into a LocalFileWatch, where reading and
// writing files hand the answer on through raw_reply. The code given to decoded_answer differs per
// command, so an error shows which answer did not decode.
RequestPlan watch_local_path(const CommandCall& call) {
    ArgumentReader args(call);
    auto path = args.required<std::string>("path");
    auto recursive = args.optional<bool>("recursive");
    if (args.failure()) return reject_failure(args);
    Json params = {{"path", path}, {"recursive", recursive.value_or(false)}};
    return service_request("watch_path", std::move(params), kShortReadTimeoutSecs,
                           decoded_answer<LocalFileWatch>("agentd_watch_decode_failed:"));
}

// Takes no arguments and sends an empty object. It is the one request of this group built with
// read_request; polling below sends a clear flag and so is not a plain read.
RequestPlan list_local_watches(const CommandCall&) {
    return read_request("list_watches", Json::object(), kShortReadTimeoutSecs,
                        decoded_answer<std::vector<LocalFileWatch>>("agentd_watch_list_decode_failed:"));
}

RequestPlan poll_local_watch_events(const CommandCall& call) {
    ArgumentReader args(call);
    auto watch_id = args.optional<std::string>("watchId");
    auto clear = args.optional<bool>("clear");
    if (args.failure()) return reject_failure(args);
    // A call without arguments sends watchId null and clear true. A caller that wants to leave out
    // the clearing must pass clear as false, and one that wants a single watch must name it.
    Json params = {{"watchId", value_or_null(watch_id)}, {"clear", clear.value_or(true)}};
    return service_request("poll_watch_events", std::move(params), kShortReadTimeoutSecs,
                           decoded_answer<std::vector<LocalFileWatchEvent>>("agentd_watch_events_decode_failed:"));
}

// Here watchId is required, unlike in polling: a call without it is rejected and no request is
// made, so a forgotten id cannot reach the service as null.
RequestPlan unwatch_local_path(const CommandCall& call) {
    ArgumentReader args(call);
    auto watch_id = args.required<std::string>("watchId");
    if (args.failure()) return reject_failure(args);
    return service_request("unwatch_path", Json{{"watchId", watch_id}}, kShortReadTimeoutSecs, raw_reply);
}

}  // namespace

// The names registered here are what callers use; the service has its own, such as read_file for
// read_local_file. Renaming one side must leave the other as it is.
void register_file_commands(CommandRegistry& registry) {
    add_request_command(registry, "read_local_file", CommandMode::AgentStartThenRequest, read_local_file);
    add_request_command(registry, "write_local_file", CommandMode::AgentStartThenRequest, write_local_file);
    add_request_command(registry, "watch_local_path", CommandMode::AgentStartThenRequest, watch_local_path);
    add_request_command(registry, "list_local_watches", CommandMode::AgentStartThenRequest, list_local_watches);
    add_request_command(registry, "poll_local_watch_events", CommandMode::AgentStartThenRequest,
                        poll_local_watch_events);
    add_request_command(registry, "unwatch_local_path", CommandMode::AgentStartThenRequest, unwatch_local_path);
}

}  // namespace norvanta::agent
