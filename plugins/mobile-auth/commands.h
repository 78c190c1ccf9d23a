// The six sign-in commands of the desktop, as module commands (rejecting with the
// error record as a JSON object) and as application commands (rejecting with its text
// form "[code] message").
#pragma once

#include <string>

#include "core/command.h"
#include "plugins/mobile-auth/mobile_auth.h"

namespace norvanta::mobile_auth {

enum class ErrorStyle { Object, Text };

// The call's name is the command name used in argument errors.
Reply sign_in_with_apple_command(const MobileAuth& auth, const CommandCall& call, ErrorStyle style);
Reply sign_in_with_google_command(const MobileAuth& auth, const CommandCall& call, ErrorStyle style);
Reply clear_google_credential_state_command(const MobileAuth& auth, ErrorStyle style);

}  // namespace norvanta::mobile_auth
