// The permission table: which module commands the embedded interface may call, and which
// URLs the http module may reach.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta::config {

// Module commands are named "plugin:" + module + "|" + command.
inline constexpr std::string_view kModulePrefix = "plugin:";
// The only window that reaches any command.
inline constexpr std::string_view kMainWindowLabel = "main";

// The API origins of the cloud service.
inline constexpr std::string_view kProductionApiOrigin = "https://api.orrinvale.com";
inline constexpr std::string_view kDevelopmentApiOrigin = "https://api-dev.orrinvale.com";
inline constexpr std::string_view kLocalDevelopmentApiOrigin = "http://127.0.0.1:5066";
inline constexpr std::string_view kLanDevelopmentApiOrigins[] = {"http://192.168.1.20:5066", "http://10.0.2.2:5066"};

struct ModuleCommandKey {
    std::string module;
    std::string command;
};

// Splits "plugin:<module>|<command>"; nullopt for an application command name (no prefix)
// or a prefixed name without "|".
std::optional<ModuleCommandKey> split_module_command(std::string_view key);

// True when the table grants the module command key (e.g. "plugin:http|fetch").
bool module_command_allowed(std::string_view key);

// "Command <key> not allowed by ACL"
std::string command_not_allowed_text(std::string_view key);

// True when the page URL was served from the embedded asset table
// ("norvanta-app://localhost/..."; no user information, no port, no other host).
bool embedded_page_url(std::string_view page_url);

// The whole check of one call from a page: nullopt when it may go on (to the application
// dispatcher, or to the module's own dispatcher), else the rejection text
// "Command <name> not allowed by ACL". Only the embedded interface in window "main" reaches
// any command; a module command ("plugin:...") must also be granted by the table.
std::optional<std::string> command_access_error(std::string_view name, std::string_view window_label,
                                                std::string_view page_url);

// The origins of the HTTP scope of this build (production always; development origins
// only in a development build).
std::vector<std::string_view> http_scope_origins();
std::vector<std::string_view> http_scope_origins(bool dev_build);

// True when the URL's parsed origin (scheme, host, port) equals one origin of the scope.
// URLs with user information, white space, control characters or backslashes, and
// schemes other than http and https, are refused.
bool http_url_allowed(std::string_view url);
bool http_url_allowed(std::string_view url, bool dev_build);

// "url not allowed on the configured scope: <url>"
std::string url_not_allowed_text(std::string_view url);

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
