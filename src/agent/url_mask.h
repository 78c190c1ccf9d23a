// Addresses shown to the user keep their secrets out of sight.
#pragma once

#include <string>
#include <string_view>

namespace norvanta::agent {

// The URL with its user information, every path segment with the form of a key (agent/key_form.h),
// every non-empty query value and a non-empty fragment replaced by "***"
// ("https://u:p@h/api/sk-Ab12Cd34Ef/x?key=abc&b#t" -> "https://***@h/api/***/x?key=***&b#***");
// the rest unchanged.
std::string mask_url_secrets(std::string_view url);

}  // namespace norvanta::agent
