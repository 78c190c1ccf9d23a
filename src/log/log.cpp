#include "log/log.h"

#include <cstdio>
#include <string>

namespace norvanta::log {

// Placeholder until the filter grammar lands: errors only.
void install_from_env() {}
bool enabled(Level level, std::string_view) { return level == Level::Error; }
void write(Level level, std::string_view target, std::string_view message) {
    if (!enabled(level, target)) return;
    std::fprintf(stderr, "ERROR %.*s: %.*s\n", int(target.size()), target.data(), int(message.size()), message.data());
}

}  // namespace norvanta::log
