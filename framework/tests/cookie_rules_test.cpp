#include <gtest/gtest.h>

#include "framework/http/cookie_rules.h"

using namespace norvanta::framework;

namespace {

bool public_suffix(std::string_view domain) { return domain == "com" || domain == "co.uk" || domain == "1"; }

}  // namespace

// Rows of the profile's cookie file: what a cookie set by a server could be is taken, nothing
// else (a value that would end the Cookie header's line or add a cookie, a host a domain cookie
// of which would reach an IP address or a whole public suffix).
TEST(CookieRules, RowsOfTheCookieFile) {
    struct Case {
        const char* what;
        StoredCookie row;
        const char* refusal;  // nullptr: taken
    };
    const std::string nul("a\0b", 3);
    const Case cases[] = {
        {"the local service's session", {"127.0.0.1", "zolmet_session", "abc", "/", true, true}, nullptr},
        {"a host-only name", {"api.orrinvale.com", "zolmet_csrf", "x-Y_1.~", "/api", true, false}, nullptr},
        {"a domain cookie", {".orrinvale.com", "pref", "a b,\"c\"", "/", false, false}, nullptr},
        {"IPv6 loopback", {"[::1]", "s", "1", "/", false, false}, nullptr},
        {"UTF-8 bytes in a value", {"127.0.0.1", "s", "caf\xC3\xA9", "/", false, false}, nullptr},
        {"CR/LF in a value", {"127.0.0.1", "s", "1\r\nX-Injected: yes", "/", false, false}, "invalid value"},
        {"LF in a value", {"127.0.0.1", "s", "1\nX-Injected: yes", "/", false, false}, "invalid value"},
        {"a second cookie behind ;", {"127.0.0.1", "s", "1; zolmet_session=evil", "/", false, false}, "invalid value"},
        {"NUL in a value", {"127.0.0.1", "s", nul, "/", false, false}, "invalid value"},
        {"a tab in a value", {"127.0.0.1", "s", "a\tb", "/", false, false}, "invalid value"},
        {"DEL in a value", {"127.0.0.1", "s", "a\x7f", "/", false, false}, "invalid value"},
        {"spaces around a value", {"127.0.0.1", "s", " a ", "/", false, false}, "invalid value"},
        {"= in a name", {"127.0.0.1", "a=b", "1", "/", false, false}, "invalid name"},
        {"; in a name", {"127.0.0.1", "a;b", "1", "/", false, false}, "invalid name"},
        {"CR/LF in a name", {"127.0.0.1", "a\r\nX: y", "1", "/", false, false}, "invalid name"},
        {"no name", {"127.0.0.1", "", "1", "/", false, false}, "invalid name"},
        {"too large", {"127.0.0.1", "s", std::string(4096, 'v'), "/", false, false}, "too large"},
        {"a path not from the root", {"127.0.0.1", "s", "1", "api", false, false}, "invalid path"},
        {"CR/LF in a path", {"127.0.0.1", "s", "1", "/\r\nX: y", false, false}, "invalid path"},
        {"a long path", {"127.0.0.1", "s", "1", "/" + std::string(1024, 'p'), false, false}, "invalid path"},
        {".1", {".1", "s", "1", "/", false, false}, "invalid domain"},
        {".0.0.1", {".0.0.1", "s", "1", "/", false, false}, "invalid domain"},
        {".127.0.0.1", {".127.0.0.1", "s", "1", "/", false, false}, "invalid domain"},
        {".[::1]", {".[::1]", "s", "1", "/", false, false}, "invalid domain"},
        {"a domain ending in a hex number", {".a.0x7f", "s", "1", "/", false, false}, "invalid domain"},
        {"a public suffix", {".com", "s", "1", "/", false, false}, "domain is a public suffix"},
        {"a public suffix of two labels", {".co.uk", "s", "1", "/", false, false}, "domain is a public suffix"},
        {"no host", {"", "s", "1", "/", false, false}, "invalid host"},
        {"a lone dot", {".", "s", "1", "/", false, false}, "invalid domain"},
        {"an empty label", {"a..b", "s", "1", "/", false, false}, "invalid host"},
        {"an upper-case host", {"API.example.org", "s", "1", "/", false, false}, "invalid host"},
        {"a host with a port", {"127.0.0.1:5066", "s", "1", "/", false, false}, "invalid host"},
        {"an IPv4 address not in its usual form", {"127.1", "s", "1", "/", false, false}, "invalid host"},
        {"leading zeros", {"127.000.0.1", "s", "1", "/", false, false}, "invalid host"},
        {"a number past 255", {"127.0.0.256", "s", "1", "/", false, false}, "invalid host"},
        {"a host with a space", {"127.0.0.1 evil", "s", "1", "/", false, false}, "invalid host"},
        {"__Secure- without Secure",
         {"127.0.0.1", "__Secure-s", "1", "/", false, false},
         "__Secure- cookie without Secure"},
        {"__Secure- with Secure", {"127.0.0.1", "__Secure-s", "1", "/", true, false}, nullptr},
        {"__Host- on a domain",
         {".orrinvale.com", "__Host-s", "1", "/", true, false},
         "__Host- cookie not Secure, host-only and on \"/\""},
        {"__Host- on a sub-path",
         {"127.0.0.1", "__Host-s", "1", "/api", true, false},
         "__Host- cookie not Secure, host-only and on \"/\""},
        {"__Host- as it should be", {"127.0.0.1", "__Host-s", "1", "/", true, false}, nullptr},
    };
    for (const auto& c : cases) {
        const auto refusal = refuse_stored_cookie(c.row, public_suffix);
        if (c.refusal) EXPECT_EQ(refusal, std::optional<std::string>(c.refusal)) << c.what;
        else EXPECT_EQ(refusal, std::nullopt) << c.what;
    }
}

// The site a row counts against when the engine bounds the cookies it keeps per domain: hosts and
// domains under one registered name share it, an address or a lone name is its own.
TEST(CookieRules, TheSiteACookieCountsAgainst) {
    const std::pair<const char*, const char*> cases[] = {
        {"api.orrinvale.com", "orrinvale.com"},
        {".orrinvale.com", "orrinvale.com"},
        {"orrinvale.com", "orrinvale.com"},
        {"a.b.c.orrinvale.com", "orrinvale.com"},
        {"shop.example.co.uk", "example.co.uk"},
        {"co.uk", "co.uk"},
        {"127.0.0.1", "127.0.0.1"},
        {"10.0.0.1", "10.0.0.1"},
        {"[::1]", "[::1]"},
        {"localhost", "localhost"},
        {"app.localhost", "app.localhost"},
        {"x.app.localhost", "app.localhost"},
    };
    for (const auto& [host, site] : cases) EXPECT_EQ(cookie_site(host, public_suffix), site) << host;
}

// An answer's cookies as the engine's store takes them.
TEST(CookieRules, CookiesOfAnAnswer) {
    struct Case {
        const char* what;
        ReceivedCookie cookie;
        bool secure_origin;
        bool taken;
    };
    const Case cases[] = {
        {"plain", {"a", "1"}, false, true},
        {"a tab in the value", {"a", "x\ty"}, false, true},
        {"SOH in the value", {"a", "x\x01y"}, true, false},
        {"DEL in the value", {"a", "x\x7fy"}, true, false},
        {"a control in the name", {"a\x1f", "1"}, true, false},
        {"at the size bound", {"a", std::string(4095, 'v')}, false, true},
        {"past the size bound", {"a", std::string(4096, 'v')}, false, false},
        {"Secure from a secure address", {"a", "1", true}, true, true},
        {"Secure from an address that is not", {"a", "1", true}, false, false},
        {"SameSite=None with Secure", {"a", "1", true, true}, true, true},
        {"SameSite=None without Secure", {"a", "1", false, true}, true, false},
        {"__Secure- with Secure", {"__Secure-a", "1", true}, true, true},
        {"__Secure- without Secure", {"__Secure-a", "1", false}, true, false},
        {"__Host- as it must be", {"__Host-a", "1", true, false, false, "/"}, true, true},
        {"__Host- without Secure", {"__Host-a", "1", false, false, false, "/"}, true, false},
        {"__Host- with a Domain", {"__Host-a", "1", true, false, true, "/"}, true, false},
        {"__Host- without Path=/", {"__Host-a", "1", true, false, false, ""}, true, false},
        {"__Host- on another path", {"__Host-a", "1", true, false, false, "/x"}, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!refuse_received_cookie(c.cookie, c.secure_origin).has_value(), c.taken) << c.what;
}
