// The native module "calendar-mirror": mirrors the page's scheduled tasks into the
// managed calendar through the native calendar bridge.
#pragma once

#include "framework/module.h"

namespace norvanta {

// The module value that start-up registers first.
framework::Module calendar_mirror_module();

}  // namespace norvanta
