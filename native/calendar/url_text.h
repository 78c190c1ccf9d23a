// The URL an event carries: made from a text only when every character is allowed in a
// URI (RFC 3986, percent escapes well formed); the text is
// kept exactly as given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvanta::calendar {

std::optional<std::string> url_from_text(std::string_view text);

}  // namespace norvanta::calendar
