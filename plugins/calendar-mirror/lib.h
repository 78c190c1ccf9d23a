// The native module "calendar-mirror": mirrors the page's scheduled tasks into the
// managed calendar through the native calendar bridge.
#pragma once

#include "framework/module.h"
#include "plugins/calendar-mirror/commands.h"

namespace norvanta {

// The module value that start-up registers first.
framework::Module calendar_mirror_module();
// The module on another bridge (tests).
framework::Module calendar_mirror_module(calendar_mirror::CalendarBridge bridge);

}  // namespace norvanta
