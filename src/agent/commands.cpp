#include "agent/commands.h"

#include <csignal>

#include "agent/command_groups.h"

namespace norvanta {

void register_agent_commands(CommandRegistry& registry) {
    // A peer that closes its end must give a write error, never end the program.
    std::signal(SIGPIPE, SIG_IGN);
    agent::register_service_commands(registry);
    agent::register_process_commands(registry);
    agent::register_capability_commands(registry);
    agent::register_file_commands(registry);
    agent::register_device_commands(registry);
}

}  // namespace norvanta
