// The layout of a log line and the colour style read from NORVANTA_LOG_STYLE.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "log/log.h"

namespace norvanta::log {

// "always" and "never" exactly; anything else (or unset) is automatic.
enum class Style { Auto, Always, Never };
Style parse_style(std::optional<std::string_view> value);

// Automatic colour: the stream is a terminal and TERM is set and not "dumb".
bool use_colour(Style style, bool stream_is_terminal, std::optional<std::string_view> term);

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE"
std::string_view level_name(Level level);

// "[2025-01-02T03:04:05.678Z INFO  kelvra_app_native_lib] message\n" (UTC; the level
// padded to five characters and coloured when `colour`).
std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                        std::string_view message, bool colour);

}  // namespace norvanta::log
