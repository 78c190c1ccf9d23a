// Instants of the calendar mirror: RFC 3339 internet date-times, read with or without
// fractional seconds; the zone (Z or a signed hours:minutes offset) is required.
#pragma once

#include <optional>
#include <string_view>

#include "native/calendar/event_store.h"

namespace norvanta::calendar {

// The instant of the text, or none when it is empty or not an internet date-time.
std::optional<Micros> parse_calendar_date(std::string_view text);

// Days from 1970-01-01 to the given civil date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

}  // namespace norvanta::calendar
