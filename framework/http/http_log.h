// The target the http module's log lines go under (the fetches and the cookie jar alike).
#pragma once

#include <string_view>

namespace norvanta::framework {

inline constexpr std::string_view kHttpLogTarget = "norvanta_framework::http";

}  // namespace norvanta::framework
