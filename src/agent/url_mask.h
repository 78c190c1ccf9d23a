// Addresses shown to the user keep their secrets out of sight.
#pragma once

#include <string>
#include <string_view>

namespace norvanta::agent {

// The URL with its user information, every non-empty query value and a non-empty fragment
// replaced by "***" ("https://u:p@h/x?key=abc&b#t" -> "https://***@h/x?key=***&b#***"); the rest unchanged.
std::string mask_url_secrets(std::string_view url);

}  // namespace norvanta::agent
