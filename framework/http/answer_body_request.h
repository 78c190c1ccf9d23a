// The request the engine makes for an answer's body on the body route (answer_body_route.h):
// `GET /` to http://<token>.localhost:<port>/ from the app's own page. Pure rules, no I/O.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"

namespace norvanta::framework {

// The most a request head may hold: the engine's is a few hundred bytes.
inline constexpr std::size_t kMaxBodyRequestHead = std::size_t(16) << 10;

// A token: 128 random bits as 32 lowercase hexadecimal digits.
bool is_body_token(std::string_view token);

struct BodyRequest {
    std::string token;
    std::string origin;  // the page's, as its Origin field gave it
};

// Reads one request head (up to, without, its blank line) made to the route on `port`: a GET of
// "/" whose Host names a token and the port, with an Origin of `page_origin`. Anything else is
// refused with why.
Result<BodyRequest> read_body_request(std::string_view head, unsigned port, std::string_view page_origin);

}  // namespace norvanta::framework
