#include "agent/desktop/commands.h"

namespace norvanta {

void register_desktop_commands(CommandRegistry&) {}

}  // namespace norvanta
