// The permission table as data: which module commands the embedded interface may call, and
// which URLs the http module may reach. The check of each call is framework/access.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta::config {

// Module commands are named "plugin:" + module + "|" + command.
inline constexpr std::string_view kModulePrefix = "plugin:";

// The API origins of the cloud service.
inline constexpr std::string_view kProductionApiOrigin = "https://api.orrinvale.com";
inline constexpr std::string_view kDevelopmentApiOrigin = "https://api-dev.orrinvale.com";
inline constexpr std::string_view kLocalDevelopmentApiOrigin = "http://127.0.0.1:5066";
inline constexpr std::string_view kLanDevelopmentApiOrigins[] = {"http://192.168.1.20:5066", "http://10.0.2.2:5066"};

// True when the table grants the module command key (e.g. "plugin:http|fetch").
bool module_command_allowed(std::string_view key);

// The origins of the HTTP scope of this build (production always; development origins
// only in a development build).
std::vector<std::string_view> http_scope_origins();
std::vector<std::string_view> http_scope_origins(bool dev_build);

// True when the URL's parsed origin (scheme, host, port) equals one origin of the scope.
// URLs with user information, white space, control characters or backslashes, and
// schemes other than http and https, are refused.
bool http_url_allowed(std::string_view url);
bool http_url_allowed(std::string_view url, bool dev_build);

// A URL's origin, normalised: lower-case scheme and host, the port always given.
struct UrlOrigin {
    std::string scheme;
    std::string host;  // IPv6 literals keep their brackets
    unsigned port = 0;
    friend bool operator==(const UrlOrigin&, const UrlOrigin&) = default;
};

// Parses an absolute http(s) or ws(s) URL strictly; nullopt when it is not one.
std::optional<UrlOrigin> parse_url_origin(std::string_view url);

}  // namespace norvanta::config
