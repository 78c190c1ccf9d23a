// The agent command bodies, by family; `register_agent_commands` adds them all.
#pragma once

#include "core/command.h"

namespace norvanta::agent {

void register_service_commands(CommandRegistry& registry);     // service control, status, listings
void register_process_commands(CommandRegistry& registry);     // processes and local commands
void register_capability_commands(CommandRegistry& registry);  // skills, MCP, approvals, preferences
void register_file_commands(CommandRegistry& registry);        // files and watches
void register_device_commands(CommandRegistry& registry);      // device credentials and name

}  // namespace norvanta::agent
