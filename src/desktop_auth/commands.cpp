#include "desktop_auth/commands.h"

namespace norvanta {

void register_desktop_auth_commands(CommandRegistry&) {}

}  // namespace norvanta
