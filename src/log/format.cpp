/*
 * Settles whether output is coloured and turns a record into one complete line of text. The two
 * steps are separate: parse_style and use_colour reduce the settings to a single bool, and
 * format_line takes that bool with each record. Nothing here reads the environment or writes
 * output; callers pass in the values.
 */
#include "log/format.h"

#include <cstdio>
#include <ctime>

namespace norvanta::log {

Style parse_style(std::optional<std::string_view> value) {
    if (value == "always") return Style::Always;
    if (value == "never") return Style::Never;
    return Style::Auto;
}

bool use_colour(Style style, bool stream_is_terminal, std::optional<std::string_view> term) {
    if (style == Style::Always) return true;
    if (style == Style::Never) return false;
    return stream_is_terminal && term && !term->empty() && *term != "dumb";
}

std::string_view level_name(Level level) {
    switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    }
    return "TRACE";
}

namespace {

std::string_view level_colour(Level level) {
    switch (level) {
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    case Level::Trace: return "\x1b[36m";
    }
    return "";
}

}  // namespace

std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                        std::string_view message, bool colour) {
    using namespace std::chrono;
    auto millis = duration_cast<milliseconds>(time.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    // Division truncates toward zero, so a time before 1970 needs one second less: -1 ms gives
    // second 0, corrected to -1, and the millisecond term below gives ((-1 % 1000) + 1000) % 1000
    // = 999.
    if (millis < 0 && millis % 1000 != 0) --seconds;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(((millis % 1000) + 1000) % 1000));
    std::string name(level_name(level));
    // The longest names have five letters, so this pads and never cuts.
    name.resize(5, ' ');
    std::string line = "[";
    line += stamp;
    line += ' ';
    if (colour) {
        // The padding lies inside the coloured part, and the reset follows it so that the target
        // and message keep the terminal's own colour.
        line += level_colour(level);
        line += name;
        line += "\x1b[0m";
    } else {
        line += name;
    }
    line += ' ';
    line += target;
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

}  // namespace norvanta::log
