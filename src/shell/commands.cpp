#include "shell/commands.h"

namespace norvanta {

void register_shell_commands(CommandRegistry&) {}

}  // namespace norvanta
