// Files and watches, done by the agent service.
#include "agent/client.h"
#include "agent/command_frame.h"
#include "agent/command_groups.h"
#include "agent/records/watch.h"

namespace norvanta::agent {
namespace {

Reply reject_failure(const ArgumentReader& args) { return Reply::reject(*args.failure()); }

Reply read_local_file(const CommandCall& call, AppHost&) {
    ArgumentReader args(call);
    auto path = args.required<std::string>("path");
    auto encoding = args.optional<std::string>("encoding");
    auto max_bytes = args.optional<std::uint32_t>("maxBytes");
    if (args.failure()) return reject_failure(args);
    Json params = {{"path", path}, {"encoding", encoding.value_or("utf8")}, {"maxBytes", value_or_null(max_bytes)}};
    return raw_reply(call_agent(Ensure::Yes, "read_file", params, kShortReadTimeoutSecs));
}

Reply write_local_file(const CommandCall& call, AppHost&) {
    ArgumentReader args(call);
    auto path = args.required<std::string>("path");
    auto content = args.required<std::string>("content");
    auto overwrite = args.optional<bool>("overwrite");
    if (args.failure()) return reject_failure(args);
    Json params = {{"path", path}, {"content", content}, {"overwrite", overwrite.value_or(true)}};
    return raw_reply(call_agent(Ensure::Yes, "write_file", params, kShortReadTimeoutSecs));
}

Reply watch_local_path(const CommandCall& call, AppHost&) {
    ArgumentReader args(call);
    auto path = args.required<std::string>("path");
    auto recursive = args.optional<bool>("recursive");
    if (args.failure()) return reject_failure(args);
    Json params = {{"path", path}, {"recursive", recursive.value_or(false)}};
    return decoded_reply<LocalFileWatch>(call_agent(Ensure::Yes, "watch_path", params, kShortReadTimeoutSecs),
                                         "agentd_watch_decode_failed:");
}

Reply list_local_watches(const CommandCall&, AppHost&) {
    return decoded_reply<std::vector<LocalFileWatch>>(
        call_agent(Ensure::Yes, "list_watches", Json::object(), kShortReadTimeoutSecs),
        "agentd_watch_list_decode_failed:");
}

Reply poll_local_watch_events(const CommandCall& call, AppHost&) {
    ArgumentReader args(call);
    auto watch_id = args.optional<std::string>("watchId");
    auto clear = args.optional<bool>("clear");
    if (args.failure()) return reject_failure(args);
    Json params = {{"watchId", value_or_null(watch_id)}, {"clear", clear.value_or(true)}};
    return decoded_reply<std::vector<LocalFileWatchEvent>>(
        call_agent(Ensure::Yes, "poll_watch_events", params, kShortReadTimeoutSecs),
        "agentd_watch_events_decode_failed:");
}

Reply unwatch_local_path(const CommandCall& call, AppHost&) {
    ArgumentReader args(call);
    auto watch_id = args.required<std::string>("watchId");
    if (args.failure()) return reject_failure(args);
    return raw_reply(call_agent(Ensure::Yes, "unwatch_path", Json{{"watchId", watch_id}}, kShortReadTimeoutSecs));
}

}  // namespace

void register_file_commands(CommandRegistry& registry) {
    registry.add("read_local_file", CommandMode::Serial, read_local_file);
    registry.add("write_local_file", CommandMode::Serial, write_local_file);
    registry.add("watch_local_path", CommandMode::Serial, watch_local_path);
    registry.add("list_local_watches", CommandMode::Serial, list_local_watches);
    registry.add("poll_local_watch_events", CommandMode::Serial, poll_local_watch_events);
    registry.add("unwatch_local_path", CommandMode::Serial, unwatch_local_path);
}

}  // namespace norvanta::agent
