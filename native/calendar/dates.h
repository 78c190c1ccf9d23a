// Instants of the calendar mirror: RFC 3339 internet date-times, read with or without
// fractional seconds; the zone (Z or a signed hours:minutes offset) is required.
#pragma once

#include <optional>
#include <string_view>

#include "native/calendar/event_store.h"

namespace norvanta::calendar {

// The instant of the text, or none when it is empty or not an internet date-time.
std::optional<Micros> parse_calendar_date(std::string_view text);

// The instants a calendar file holds as they are: from 0001-01-01T00:00:00Z to
// 3000-12-31T23:59:59Z (a year 0000 is refused by common readers, later years are not
// written as they are).
constexpr Micros kFirstCalendarInstant = -62135596800LL * 1000000;
constexpr Micros kLastCalendarInstant = 32535215999LL * 1000000;

// Days from 1970-01-01 to the given civil date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

}  // namespace norvanta::calendar
