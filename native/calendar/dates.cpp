/*
 * Turns a date-time text into microseconds since 1970 in UTC. parse_calendar_date tries parse_form
 * with a required fraction, then without one; parse_form moves one position through the text,
 * checks the ranges and leaves the day count to days_from_civil.
 */
#include "native/calendar/dates.h"

namespace norvanta::calendar {
namespace {

// Reads exactly `count` digits; `pos` and `out` change only on success.
bool read_digits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
    if (pos + count > text.size()) return false;
    int value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        char c = text[pos + k];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    out = value;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; parse_form checks it first.
int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// One attempt: `fractional` requires a fraction of a second, otherwise none is allowed.
std::optional<Micros> parse_form(std::string_view text, bool fractional) {
    std::size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!read_digits(text, pos, 4, year) || !expect(text, pos, '-') || !read_digits(text, pos, 2, month) ||
        !expect(text, pos, '-') || !read_digits(text, pos, 2, day) || !expect(text, pos, 'T') ||
        !read_digits(text, pos, 2, hour) || !expect(text, pos, ':') || !read_digits(text, pos, 2, minute) ||
        !expect(text, pos, ':') || !read_digits(text, pos, 2, second))
        return std::nullopt;
    Micros fraction = 0;
    if (fractional) {
        if (!expect(text, pos, '.')) return std::nullopt;
        std::size_t digits = 0;
        // The first digit is worth 100000 microseconds. After six digits the scale is 0, so
        // further ones are read but add nothing: ".1234567" gives 123456.
        Micros scale = 100000;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
    }
    int offset_minutes = 0;
    if (expect(text, pos, 'Z')) {
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int oh, om;
        if (!read_digits(text, pos, 2, oh) || !expect(text, pos, ':') || !read_digits(text, pos, 2, om) || oh > 23 ||
            om > 59)
            return std::nullopt;
        offset_minutes = sign * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    // The offset is subtracted to reach UTC: 09:00:00+02:00 has 120 offset minutes and becomes
    // 07:00:00Z.
    std::int64_t seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                           static_cast<std::int64_t>(offset_minutes) * 60;
    return seconds * 1000000 + fraction;
}

}  // namespace

// Counts years from March, so that a leap day falls at the year's end, in eras of 400 years or
// 146097 days. For 1970-01-01 the year becomes 1969, era 4, year 369 of it, day 306; that makes
// 584388 + 135080 - 719468 = 0.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down: -1 gives era -1
    // and year 399 of it.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::optional<Micros> parse_calendar_date(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // A text without a fraction fails here at the missing '.', and the second attempt reads it
    // from the start.
    if (auto with_fraction = parse_form(text, true)) return with_fraction;
    return parse_form(text, false);
}

}  // namespace norvanta::calendar
