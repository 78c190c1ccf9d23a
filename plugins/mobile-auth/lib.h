// The native module "mobile-auth": native Apple and Google sign-in, which the desktop
// answers as not available.
#pragma once

#include "framework/module.h"

namespace norvanta {

// The module value that start-up registers second.
framework::Module mobile_auth_module();

}  // namespace norvanta
