#pragma once

#include "core/command.h"

namespace norvanta {

// Hands this subsystem's command bodies to the dispatcher: "get_shell_locale" and
// "set_shell_locale" (both synchronous; they call AppHost::replace_tray_menu from the
// thread they run on).
void register_shell_commands(CommandRegistry& registry);

}  // namespace norvanta
