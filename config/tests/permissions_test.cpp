#include <gtest/gtest.h>

#include "config/permissions.h"

using namespace norvanta::config;

TEST(Permissions, ModuleCommandTable) {
    struct Case {
        const char* key;
        bool allowed;
    };
    const Case cases[] = {
        {"plugin:event|listen", true},
        {"plugin:event|unlisten", true},
        {"plugin:http|fetch", true},
        {"plugin:http|fetch_cancel_body", true},
        {"plugin:http|fetch_body_ready", true},
        {"plugin:calendar-mirror|sync_snapshot", true},
        {"plugin:notification|create_channel", true},
        {"plugin:notification|notify", true},
        {"plugin:dialog|confirm", true},
        {"plugin:opener|open_url", true},
        {"plugin:os|locale", true},
        {"plugin:notification|listChannels", false},
        {"plugin:fs|read_file", false},
        {"plugin:shell|execute", false},
        {"plugin:process|exit", false},
        {"plugin:window|title", false},
        {"plugin:deep-link|get_current", false},
        {"plugin:dialog|open", false},
        {"plugin:os|platform", false},
        {"plugin:mobile-auth|sign_in_with_apple", false},
        {"plugin:HTTP|fetch", false},
        {"plugin:http|fetch ", false},
        {"http|fetch", false},
        {"greet", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(module_command_allowed(c.key), c.allowed) << c.key;
}

TEST(Permissions, HttpScopeMatchesTheParsedOriginExactly) {
    struct Case {
        std::string url;
        bool production;
        bool development;
    };
    const std::string api = std::string(kProductionApiOrigin);
    const Case cases[] = {
        {api + "/api/v1/tasks?status=active", true, true},
        {api, true, true},
        {api + ":443/api/v1/auth/csrf", true, true},
        {"HTTPS://API.ORRINVALE.COM/api/v1/x", true, true},
        {api + "?q=1", true, true},
        {api + "#frag", true, true},
        {"https://api.orrinvale.com@evil.example/", false, false},
        {"https://user:pw@api.orrinvale.com/", false, false},
        {"https://api.orrinvale.com.evil.example/", false, false},
        {"https://api.orrinvale.com./", false, false},
        {"https://evil.example/?https://api.orrinvale.com/", false, false},
        {"https://api.orrinvale.com:8443/", false, false},
        {"http://api.orrinvale.com/", false, false},
        {"wss://api.orrinvale.com/", false, false},
        {"ftp://api.orrinvale.com/", false, false},
        {"https://api.orrinvale.com\\@evil.example/", false, false},
        {"https://api.orrinvale.com /x", false, false},
        {"https:api.orrinvale.com/", false, false},
        {"//api.orrinvale.com/", false, false},
        {"https://api.orrinvale.com%2F@evil.example/", false, false},
        {"", false, false},
        {std::string(kDevelopmentApiOrigin) + "/api/v1/me", false, true},
        {"http://127.0.0.1:5066/api/v1/me", false, true},
        {"http://127.0.0.1:5066", false, true},
        {"http://127.0.0.1:5067/", false, false},
        {"http://127.0.0.1/", false, false},
        {"https://127.0.0.1:5066/", false, false},
        {"http://localhost:5066/", false, false},
        {std::string(kLanDevelopmentApiOrigins[0]) + "/api/v1/me", false, true},
        {std::string(kLanDevelopmentApiOrigins[1]) + "/", false, true},
        {"http://127.0.0.1:5066@evil.example/", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(http_url_allowed(c.url, false), c.production) << c.url;
        EXPECT_EQ(http_url_allowed(c.url, true), c.development) << c.url;
    }
}

TEST(Permissions, ParsesOrigins) {
    EXPECT_EQ(parse_url_origin("https://Example.COM/a"), (UrlOrigin{"https", "example.com", 443}));
    EXPECT_EQ(parse_url_origin("http://example.com:/a"), (UrlOrigin{"http", "example.com", 80}));
    EXPECT_EQ(parse_url_origin("ws://[::1]:5066/x"), (UrlOrigin{"ws", "[::1]", 5066}));
    for (const char* bad :
         {"https://", "https://:80/", "https://h:99999/", "https://h:8a/", "https://[::1/", "mailto:x@y"})
        EXPECT_EQ(parse_url_origin(bad), std::nullopt) << bad;
}
