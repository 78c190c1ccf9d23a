#pragma once

#include "core/command.h"

namespace norvanta {

// Hands this subsystem's command bodies to the dispatcher.
void register_agent_commands(CommandRegistry& registry);

}  // namespace norvanta
