// The name of the system's local time zone: $TZ, else the zone /etc/localtime points
// to, else /etc/timezone, else "UTC".
#pragma once

#include <string>

namespace norvanta::calendar {

std::string local_time_zone_name();

}  // namespace norvanta::calendar
