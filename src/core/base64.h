// Standard base64 (RFC 4648 alphabet, "=" padding).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvanta {

std::string base64_encode(std::string_view bytes);
// The bytes, or nullopt when the text holds a character outside the alphabet. Decoding stops
// at the first "=".
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace norvanta
