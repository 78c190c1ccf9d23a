// The commands the dispatcher answers itself: greet, get_app_info, get_system_info.
#pragma once

#include "core/command.h"

namespace norvanta {

void register_own_commands(CommandRegistry& registry);

// "Hello, <name>! Welcome to Norvanta!"
std::string greeting(std::string_view name);

}  // namespace norvanta
