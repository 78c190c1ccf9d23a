/*
 * Checks the date parser against a table of texts and expected instants, where nullopt marks a
 * text that must be refused. Accepted texts carry seconds and a zone, with an optional fraction.
 * Offsets are subtracted, so 10:30 at +01:30 gives the same instant as 09:00Z.
 */
#include <gtest/gtest.h>

#include "native/calendar/dates.h"

namespace norvanta::calendar {
namespace {

TEST(CalendarDates, InternetDateTimesWithAndWithoutFraction) {
    // Seconds since 1970 scaled to microseconds: a fraction of .250 adds 250000, and the second
    // before 1970 is -1000000.
    const Micros base = 1740819600LL * 1000000;  // 2025-03-01T09:00:00Z
    struct Case {
        const char* text;
        std::optional<Micros> expected;
    };
    const Case cases[] = {
        {"2025-03-01T09:00:00Z", base},
        {"2025-03-01T09:00:00.250Z", base + 250000},
        {"2025-03-01T09:00:00.5Z", base + 500000},
        {"2025-03-01T10:30:00+01:30", base},
        {"2025-03-01T07:00:00-02:00", base},
        {"2024-02-29T00:00:00Z", 1709164800LL * 1000000},
        {"1969-12-31T23:59:59Z", -1000000},
        {"2025-03-01T09:00:00", std::nullopt},
        {"2025-03-01 09:00:00Z", std::nullopt},
        {"2025-03-01T09:00Z", std::nullopt},
        {"2025-03-01T09:00:00.Z", std::nullopt},
        {"2025-02-30T09:00:00Z", std::nullopt},
        {"2025-13-01T09:00:00Z", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"2025-03-01T09:00:00+0100", std::nullopt},
        {"2025-03-01T09:00:00Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_calendar_date(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace norvanta::calendar
