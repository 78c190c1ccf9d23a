// The program's logger: records go to the standard error stream with a timestamp, the
// level and the target (the module path of the writer, e.g. "kelvra_app_native_lib::shell").
// The filter comes from NORVANTA_LOG and the colour style from NORVANTA_LOG_STYLE; without
// a filter only errors are written. Nothing is written before `install_from_env`.
#pragma once

#include <string_view>

namespace norvanta::log {

enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// Reads the two variables and installs the logger (the first call wins).
void install_from_env();

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) { write(Level::Error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::Warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::Info, target, message); }
inline void debug(std::string_view target, std::string_view message) { write(Level::Debug, target, message); }

inline constexpr std::string_view kAppTarget = "kelvra_app_native_lib";
inline constexpr std::string_view kShellTarget = "kelvra_app_native_lib::shell";
inline constexpr std::string_view kAgentTarget = "kelvra_app_native_lib::agent";

}  // namespace norvanta::log
