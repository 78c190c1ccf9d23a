// Which rows of the web profile's cookie file the http module's jar takes: the checks the web
// engine makes on a cookie it receives (its host or domain, path, name and value), so that what
// lies on disk can never put more on a request than a cookie set by a server could.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace norvanta::framework {

// One row as stored: `host` is the cookie's host ("127.0.0.1", "api.example.com", "[::1]")
// or, with a leading dot, the domain it is sent to with its subdomains (".example.com").
struct StoredCookie {
    std::string host;
    std::string name;
    std::string value;
    std::string path;
    bool secure = false;
    bool http_only = false;
};

// The bounds on a cookie, as the engine keeps them: name and value together, and the path.
inline constexpr std::size_t kMaxCookieNameAndValue = 4096;
inline constexpr std::size_t kMaxCookiePath = 1024;

// True for a host written as the engine writes it: lower-case ASCII, either an IPv4 address in
// dotted decimal, an IPv6 address in brackets, or a name of non-empty labels whose last label
// is not a number (a URL parser would read such a name as an IPv4 address).
bool is_canonical_cookie_host(std::string_view host);

// The site a stored cookie counts against, as the engine counts its cookies per domain: the
// registered name the host or domain lies under ("orrinvale.com" for "api.orrinvale.com" and
// ".orrinvale.com"), or the host itself for an IP address, a single name such as "localhost" and
// a name that is a public suffix itself.
std::string cookie_site(std::string_view host, const std::function<bool(std::string_view)>& is_public_suffix);

// Why the row is not taken, or none when it is. `is_public_suffix` tells whether a domain
// (without its leading dot) is one under which names are registered by the public ("com",
// "co.uk"); a domain cookie for such a domain, or for an IP address, is never taken.
// Checks: the host (see above); the path (starts with "/", at most `kMaxCookiePath` bytes);
// name and value (no control character, DEL or ";", the name no "=" and not empty, neither
// with a leading or trailing space or tab, together at most `kMaxCookieNameAndValue` bytes);
// the "__Secure-" and "__Host-" name prefixes.
std::optional<std::string> refuse_stored_cookie(const StoredCookie& cookie,
                                                const std::function<bool(std::string_view)>& is_public_suffix);

// An answer's cookie as its Set-Cookie field gave it: its attributes before any default is filled in.
struct ReceivedCookie {
    std::string name;
    std::string value;
    bool secure = false;
    bool same_site_none = false;  // SameSite=None
    bool has_domain = false;      // a Domain attribute
    std::string path;             // the Path attribute, empty without one
};

// Why the engine's store refuses the cookie from an answer of an address that is (`secure_origin`)
// or is not a secure context (https, or http to a loopback host), or none when it takes it: name
// and value past `kMaxCookieNameAndValue` bytes together; a control character (but tab) or DEL in
// either; Secure from an address that is no secure context; SameSite=None without Secure; the
// "__Secure-" prefix without Secure, the "__Host-" prefix without Secure, with a Domain or with a
// Path other than "/".
std::optional<std::string> refuse_received_cookie(const ReceivedCookie& cookie, bool secure_origin);

}  // namespace norvanta::framework
