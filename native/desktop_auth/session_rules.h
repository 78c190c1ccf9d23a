// What a sign-in session accepts: the start address and the callback scheme, and which
// navigations end the session.
#pragma once

#include <string_view>

namespace norvanta::desktop_auth {

// An absolute http or https address with a host.
bool is_allowed_start_url(std::string_view text);

// A URL scheme (a letter, then letters, digits, "+", "-" or ".") other than the ones
// the session loads pages from.
bool is_valid_callback_scheme(std::string_view text);

// Whether the navigation target's scheme is the callback scheme (letter case ignored).
bool reaches_callback(std::string_view target_scheme, std::string_view callback_scheme);

}  // namespace norvanta::desktop_auth
