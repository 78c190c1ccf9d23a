// The process environment, read the same way everywhere: a variable's value when it is set,
// and the XDG base-folder rule.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace norvanta {

// The value of `name`, or nothing when it is not set (an empty value is a value).
inline std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// An XDG base folder: `value` (e.g. $XDG_DATA_HOME) when it is an absolute path, else
// "<home><fallback>" (e.g. "/.local/share"); an empty or relative value is ignored, as the
// base-directory rules say. Without trailing slashes.
inline std::string xdg_folder(const std::optional<std::string>& value, std::string_view home,
                              std::string_view fallback) {
    std::string base =
        value && !value->empty() && value->front() == '/' ? *value : std::string(home) + std::string(fallback);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace norvanta
