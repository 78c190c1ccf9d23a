#include "mobile_auth/commands.h"

namespace norvanta {

void register_mobile_auth_commands(CommandRegistry&) {}

}  // namespace norvanta
