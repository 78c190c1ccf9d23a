/*
 * Decides which cookies are acceptable, using plain text checks that keep no state. The helpers
 * classify a host as dotted IPv4, bracketed IPv6 or a name, and screen text for bytes a cookie may
 * not carry. On these rest two refusal functions, one for a cookie from an answer and one for a
 * stored row; each returns the first reason that applies, or nullopt to accept. Working out a
 * cookie's site uses the same address test, then asks the caller's public suffix predicate.
 */
#include "framework/http/cookie_rules.h"

#include <arpa/inet.h>

#include <algorithm>

namespace norvanta::framework {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A label a URL parser reads as a number: decimal digits, or "0x" and hex digits.
bool is_number_label(std::string_view label) {
    // A bare "0x" counts as a number too, because all_of is true for an empty range.
    if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X'))
        return std::all_of(label.begin() + 2, label.end(), is_hex_digit);
    return !label.empty() && std::all_of(label.begin(), label.end(), is_digit);
}

// Four decimal numbers 0..255 without leading zeros, joined by dots.
bool is_dotted_ipv4(std::string_view host) {
    int parts = 0;
    while (true) {
        const std::size_t dot = host.find('.');
        const std::string_view part = host.substr(0, dot);
        // The three-digit cap also keeps std::stoi below from throwing: it sees 999 at most. An
        // empty part refuses "1..2.3" and a trailing dot.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), is_digit)) return false;
        if (part.size() > 1 && part[0] == '0') return false;
        if (std::stoi(std::string(part)) > 255) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return parts == 4;
}

bool is_bracketed_ipv6(std::string_view host) {
    // Four characters is the shortest form, "[::]".
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    const std::string inner(host.substr(1, host.size() - 2));
    // inet_pton takes hex digits in either case, so upper case has to be refused separately to
    // keep one spelling per host.
    if (std::any_of(inner.begin(), inner.end(), [](char c) { return c >= 'A' && c <= 'F'; })) return false;
    in6_addr address{};
    return ::inet_pton(AF_INET6, inner.c_str(), &address) == 1;
}

bool is_name_char(char c) { return (c >= 'a' && c <= 'z') || is_digit(c) || c == '-' || c == '_'; }

// Labels of lower-case letters, digits, "-" and "_", none empty, the last not a number.
bool is_host_name(std::string_view host) {
    std::string_view last;
    while (true) {
        const std::size_t dot = host.find('.');
        // Holds the final label once the loop ends, so "1.2.3" is refused for its "3" while
        // "3.example" passes.
        last = host.substr(0, dot);
        if (last.empty() || !std::all_of(last.begin(), last.end(), is_name_char)) return false;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return !is_number_label(last);
}

bool is_ip_address(std::string_view host) { return is_dotted_ipv4(host) || is_bracketed_ipv6(host); }

// No control character, DEL or ";", and no space or tab at either end.
bool is_attribute_text(std::string_view text) {
    // Read as unsigned char so that UTF-8 bytes from 0x80 up are not negative and mistaken for
    // control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f || c == ';') return false;
    return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

bool has_control(std::string_view text) {
    // Unlike is_attribute_text, this lets a tab through.
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
    return false;
}

}  // namespace

std::optional<std::string> refuse_received_cookie(const ReceivedCookie& cookie, bool secure_origin) {
    // Exactly kMaxCookieNameAndValue bytes still pass.
    if (cookie.name.size() + cookie.value.size() > kMaxCookieNameAndValue)
        return std::to_string(cookie.name.size() + cookie.value.size()) + " bytes of name and value, more than " +
               std::to_string(kMaxCookieNameAndValue);
    if (has_control(cookie.name) || has_control(cookie.value)) return "a control character in its name or value";
    if (cookie.secure && !secure_origin) return "Secure from an address that is not secure";
    if (cookie.same_site_none && !cookie.secure) return "SameSite=None without Secure";
    if (cookie.name.starts_with("__Secure-") && !cookie.secure) return "__Secure- cookie without Secure";
    // The path is empty when no Path attribute came, so "/" must have been given explicitly.
    if (cookie.name.starts_with("__Host-") && (!cookie.secure || cookie.has_domain || cookie.path != "/"))
        return "__Host- cookie not Secure, host-only and on \"/\"";
    return std::nullopt;
}

bool is_canonical_cookie_host(std::string_view host) { return is_ip_address(host) || is_host_name(host); }

std::string cookie_site(std::string_view host, const std::function<bool(std::string_view)>& is_public_suffix) {
    if (host.starts_with('.')) host.remove_prefix(1);
    if (is_ip_address(host)) return std::string(host);
    // The last label is always a suffix under which names are registered; the site is the
    // shortest name of two or more labels that is not such a suffix itself.
    std::size_t dot = host.rfind('.');
    // Each turn adds one label on the left. With "co.uk" a suffix, "a.b.co.uk" tries "co.uk", then
    // returns "b.co.uk". The dot > 0 test keeps dot - 1 from wrapping around.
    while (dot != std::string_view::npos && dot > 0) {
        dot = host.rfind('.', dot - 1);
        const std::string_view name = dot == std::string_view::npos ? host : host.substr(dot + 1);
        // Without a predicate the last two labels are the site.
        if (!is_public_suffix || !is_public_suffix(name)) return std::string(name);
    }
    return std::string(host);
}

std::optional<std::string> refuse_stored_cookie(const StoredCookie& cookie,
                                                const std::function<bool(std::string_view)>& is_public_suffix) {
    if (cookie.host.starts_with('.')) {
        const std::string_view domain = std::string_view(cookie.host).substr(1);
        if (is_ip_address(domain) || !is_host_name(domain)) return "invalid domain";
        // Without a predicate this check is skipped.
        if (is_public_suffix && is_public_suffix(domain)) return "domain is a public suffix";
    } else if (!is_canonical_cookie_host(cookie.host)) {
        return "invalid host";
    }
    if (!cookie.path.starts_with('/') || cookie.path.size() > kMaxCookiePath || !is_attribute_text(cookie.path))
        return "invalid path";
    // An "=" in the name would move the split between name and value once the pair is written as
    // name=value.
    if (cookie.name.empty() || cookie.name.find('=') != std::string::npos || !is_attribute_text(cookie.name))
        return "invalid name";
    if (!is_attribute_text(cookie.value)) return "invalid value";
    if (cookie.name.size() + cookie.value.size() > kMaxCookieNameAndValue) return "too large";
    if (cookie.name.starts_with("__Secure-") && !cookie.secure) return "__Secure- cookie without Secure";
    // A stored row has no Domain flag; the leading dot of its host marks a domain cookie instead.
    if (cookie.name.starts_with("__Host-") && (!cookie.secure || cookie.path != "/" || cookie.host.starts_with('.')))
        return "__Host- cookie not Secure, host-only and on \"/\"";
    return std::nullopt;
}

}  // namespace norvanta::framework
