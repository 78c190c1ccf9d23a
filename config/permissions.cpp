/*
 * Decides what the interface may call and which addresses it may reach. A module command passes
 * only if its full key is in a fixed list. A URL is first reduced to scheme, host and port, and
 * the allowed origins go through the same parser, so case and an omitted default port make no
 * difference to the comparison. Whatever the parser refuses is denied. The overloads without a
 * flag take the kind of build from dev_build().
 */
#include "config/permissions.h"

#include <algorithm>
#include <iterator>

#include "config/app_config.h"

namespace norvanta::config {

namespace {

// The grants of the one capability (window "main", embedded interface only).
constexpr std::string_view kGrantedModuleCommands[] = {
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:http|fetch",
    "plugin:http|fetch_send",
    "plugin:http|fetch_body_ready",
    "plugin:http|fetch_cancel",
    "plugin:http|fetch_cancel_body",
    "plugin:calendar-mirror|get_permission_status",
    "plugin:calendar-mirror|request_permission",
    "plugin:calendar-mirror|sync_snapshot",
    "plugin:notification|is_permission_granted",
    "plugin:notification|request_permission",
    "plugin:notification|notify",
    "plugin:notification|create_channel",
    "plugin:notification|cancel",
    "plugin:dialog|confirm",
    "plugin:opener|open_url",
    "plugin:os|locale",
};

// Folds ASCII letters only and ignores the locale, so hosts compare the same on each system.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// Expects a lower-case scheme. Its nullopt is also how parse_url_origin refuses other schemes.
std::optional<unsigned> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80u;
    if (scheme == "https" || scheme == "wss") return 443u;
    return std::nullopt;
}

// Expects a character already in lower case. "%" is not accepted, so a host with percent escapes
// is refused rather than decoded.
bool host_char_ok(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

}  // namespace

// Compares whole keys, with case: granting "plugin:http|fetch" grants no longer name that starts
// with it.
bool module_command_allowed(std::string_view key) {
    return std::find(std::begin(kGrantedModuleCommands), std::end(kGrantedModuleCommands), key) !=
           std::end(kGrantedModuleCommands);
}

// Gives one origin for a release build and five for a development build. The content policy is
// built from this list too, so a change here affects both.
std::vector<std::string_view> http_scope_origins(bool dev) {
    std::vector<std::string_view> origins{kProductionApiOrigin};
    if (dev) {
        origins.push_back(kDevelopmentApiOrigin);
        origins.push_back(kLocalDevelopmentApiOrigin);
        for (auto origin : kLanDevelopmentApiOrigins) origins.push_back(origin);
    }
    return origins;
}

std::vector<std::string_view> http_scope_origins() { return http_scope_origins(dev_build()); }

std::optional<UrlOrigin> parse_url_origin(std::string_view url) {
    // Nothing a lenient parser might drop or reinterpret: no white space, controls,
    // backslashes or non-ASCII bytes anywhere.
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f || c == '\\') return std::nullopt;
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    UrlOrigin origin;
    origin.scheme = lower(url.substr(0, colon));
    auto port = default_port(origin.scheme);
    if (!port) return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    // The authority ends at the first "/", "?" or "#", so an "@" or ":" further on in the path or
    // query has no effect on the host.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host;
    std::string_view port_text;
    bool has_port = false;
    // An IPv6 literal contains colons itself, so its port is looked for only after the closing
    // bracket.
    if (authority.starts_with("[")) {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            has_port = true;
            port_text = after.substr(1);
        }
        for (char c : host.substr(1, host.size() - 2))
            if (!(host_char_ok(ascii_lower(c)) || c == ':')) return std::nullopt;
    } else {
        // Splits at the first colon; a second one lands in the port text and fails the digit
        // check, as in "a:1:2".
        std::size_t port_colon = authority.find(':');
        host = authority.substr(0, port_colon);
        if (port_colon != std::string_view::npos) {
            has_port = true;
            port_text = authority.substr(port_colon + 1);
        }
        for (char c : host)
            if (!host_char_ok(ascii_lower(c))) return std::nullopt;
    }
    if (host.empty() || host == "[]") return std::nullopt;
    origin.host = lower(host);
    origin.port = *port;
    if (has_port && !port_text.empty()) {
        // Five digits give at most 99999, so the sum below cannot overflow before the 65535 check.
        if (port_text.size() > 5) return std::nullopt;
        unsigned value = 0;
        for (char c : port_text) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + unsigned(c - '0');
        }
        if (value > 65535) return std::nullopt;
        origin.port = value;
    }
    return origin;
}

bool http_url_allowed(std::string_view url, bool dev) {
    auto origin = parse_url_origin(url);
    // The parser also accepts ws and wss, which have to be turned away here.
    if (!origin || (origin->scheme != "http" && origin->scheme != "https")) return false;
    for (auto allowed : http_scope_origins(dev))
        if (parse_url_origin(allowed) == origin) return true;
    return false;
}

bool http_url_allowed(std::string_view url) { return http_url_allowed(url, dev_build()); }

}  // namespace norvanta::config
