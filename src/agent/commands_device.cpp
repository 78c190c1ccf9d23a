// Device credentials (through the agent service) and the device name (in config.json).
#include "agent/client.h"
#include "agent/command_frame.h"
#include "agent/command_groups.h"
#include "agent/device_config.h"

namespace norvanta::agent {
namespace {

// Builds the params for the service's pair_device method from three required strings. The
// service's answer goes back through raw_reply, so this function does not decode it into a record.
RequestPlan pair_local_device(const CommandCall& call) {
    ArgumentReader args(call);
    auto server_url = args.required<std::string>("serverUrl");
    auto access_token = args.required<std::string>("accessToken");
    auto name = args.required<std::string>("name");
    // Failed reads are looked at here for the first time, so none of the values above may be used
    // before this check.
    if (args.failure()) return reject_failure(args);
    Json params = {{"serverUrl", server_url}, {"accessToken", access_token}, {"name", name}};
    return service_request("pair_device", std::move(params), kShortReadTimeoutSecs, raw_reply);
}

RequestPlan set_local_device_credentials(const CommandCall& call) {
    ArgumentReader args(call);
    auto server_url = args.required<std::string>("serverUrl");
    auto device_id = args.required<std::string>("deviceId");
    auto device_token = args.required<std::string>("deviceToken");
    auto name = args.optional<std::string>("name");
    auto platform = args.optional<std::string>("platform");
    auto device_family = args.optional<std::string>("deviceFamily");
    auto client_version = args.optional<std::string>("clientVersion");
    if (args.failure()) return reject_failure(args);
    // The eight keys are sent in each request: an optional argument left out goes as null, not as
    // a missing key. autoConnect is fixed at true and no argument changes it.
    Json params = {{"serverUrl", server_url},
                   {"deviceId", device_id},
                   {"deviceToken", device_token},
                   {"name", value_or_null(name)},
                   {"platform", value_or_null(platform)},
                   {"deviceFamily", value_or_null(device_family)},
                   {"clientVersion", value_or_null(client_version)},
                   {"autoConnect", true}};
    return service_request("set_device_credentials", std::move(params), kShortReadTimeoutSecs, raw_reply);
}

RequestPlan clear_local_device_credentials(const CommandCall&) {
    return service_request("clear_device_credentials", Json::object(), kShortReadTimeoutSecs, raw_reply);
}

// Makes no service request: update_local_device_name does the work and raw_reply wraps its result.
// That is why it returns a finished Reply instead of a RequestPlan and is added below as an
// AgentWorker.
Reply update_local_device_name_command(const CommandCall& call, AppHost&) {
    ArgumentReader args(call);
    auto name = args.required<std::string>("name");
    if (args.failure()) return reject_failure(args);
    return raw_reply(update_local_device_name(name));
}

}  // namespace

void register_device_commands(CommandRegistry& registry) {
    add_request_command(registry, "pair_local_device", CommandMode::AgentStartThenRequest, pair_local_device);
    add_request_command(registry, "set_local_device_credentials", CommandMode::AgentStartThenRequest,
                        set_local_device_credentials);
    // Registered as AgentRequest, while the two requests above use AgentStartThenRequest: clearing
    // credentials does not ask for the service to be started first.
    add_request_command(registry, "clear_local_device_credentials", CommandMode::AgentRequest,
                        clear_local_device_credentials);
    registry.add("update_local_device_name", CommandMode::AgentWorker, update_local_device_name_command);
}

}  // namespace norvanta::agent
