// The MCP servers configured in the agent home's mcp.json, read without the agent service.
#pragma once

#include <string_view>
#include <vector>

#include "agent/records/capability.h"

namespace norvanta::agent {

// One record per member of "mcpServers", sorted by name; every fault of the file gives [].
std::vector<LocalCapabilitySummary> mcp_servers_from_text(std::string_view text);

// The servers of <agent home>/mcp.json.
std::vector<LocalCapabilitySummary> read_local_mcp_servers();

}  // namespace norvanta::agent
