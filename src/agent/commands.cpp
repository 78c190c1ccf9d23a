#include "agent/commands.h"

namespace norvanta {

void register_agent_commands(CommandRegistry&) {}

}  // namespace norvanta
