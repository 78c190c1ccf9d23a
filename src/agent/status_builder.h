// What state the local agent runtime is in: the agent home's own view when the service is
// down, else the service's status with its device members filled in from config.json.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "agent/home.h"
#include "agent/records/status.h"
#include "core/json_text.h"
#include "core/result.h"

namespace norvanta::agent {

// The service operations the builder uses; tests replace them.
struct AgentdOps {
    std::function<RuntimeMeta()> read_meta;
    std::function<bool(std::uint16_t)> healthy;
    std::function<Result<Json>(const std::string&, const Json&, std::uint64_t)> rpc;
    std::function<Result<Json>(std::uint16_t)> stop;
    std::function<Result<RuntimeMeta>()> ensure;

    static AgentdOps real();
};

// The device section of config.json as the status shows it.
struct LocalDeviceConfig {
    LocalAgentDevice device;
    bool configured = false;
};
LocalDeviceConfig read_local_device(const Json& config);

// The status built from the agent home alone, with the given service port.
LocalAgentStatus build_local_view(std::uint16_t daemon_port);

// Fills `key` when absent or null.
void json_object_set_bool(Json& object, const std::string& key, bool value);
// Fills `key` when absent, null, or a string that is blank after trimming.
void json_object_set_string(Json& object, const std::string& key, const std::string& value);

Result<LocalAgentStatus> build_local_agent_status();
Result<LocalAgentStatus> build_local_agent_status(const AgentdOps& ops);

}  // namespace norvanta::agent
