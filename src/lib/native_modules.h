// The program's own native modules, registered first and second at start-up.
#pragma once

#include "framework/module.h"

namespace norvanta {

framework::Module calendar_mirror_module_for_startup();
framework::Module mobile_auth_module_for_startup();

}  // namespace norvanta
