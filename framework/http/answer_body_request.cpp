#include "framework/http/answer_body_request.h"

#include <optional>
#include <utility>

#include "framework/http/http_text.h"

namespace norvanta::framework {

namespace {

std::string_view request_field_trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

bool is_body_token(std::string_view token) {
    if (token.size() != 32) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

Result<BodyRequest> read_body_request(std::string_view head, unsigned port, std::string_view page_origin) {
    if (head.size() > kMaxBodyRequestHead) return fail("request head too large");
    std::size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    if (line != "GET / HTTP/1.1" && line != "GET / HTTP/1.0") return fail("not a GET of /");
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    while (end != std::string_view::npos) {
        const std::size_t from = end + 2;
        end = head.find("\r\n", from);
        const std::string_view field = head.substr(from, end == std::string_view::npos ? end : end - from);
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name = ascii_lowered(field.substr(0, colon));
        const std::string_view value = request_field_trimmed(field.substr(colon + 1));
        // A field given twice is no request of the engine's.
        if (name == "host" && std::exchange(host, value)) return fail("Host given twice");
        if (name == "origin" && std::exchange(origin, value)) return fail("Origin given twice");
    }
    if (!origin || *origin != page_origin) return fail("not from the app's page");
    if (!host) return fail("no Host");
    const std::string suffix = ".localhost:" + std::to_string(port);
    const std::string name = ascii_lowered(*host);
    if (!name.ends_with(suffix)) return fail("not the body route's host");
    BodyRequest request{name.substr(0, name.size() - suffix.size()), std::string(*origin)};
    if (!is_body_token(request.token)) return fail("no token");
    return request;
}

}  // namespace norvanta::framework
