#include "framework/http/http_rules.h"

#include <QUrl>
#include <algorithm>
#include <array>

#include "framework/http/http_text.h"

namespace norvanta::framework {

namespace {

constexpr std::array<std::string_view, 21> kForbiddenHeaders = {
    "accept-charset",
    "accept-encoding",
    "access-control-request-headers",
    "access-control-request-method",
    "connection",
    "content-length",
    "cookie",
    "cookie2",
    "date",
    "dnt",
    "expect",
    "host",
    "keep-alive",
    "origin",
    "referer",
    "set-cookie",
    "te",
    "trailer",
    "transfer-encoding",
    "upgrade",
    "via",
};

constexpr std::array<std::string_view, 3> kMethodOverrides = {"x-http-method", "x-http-method-override",
                                                              "x-method-override"};

bool is_forbidden_method(std::string_view method) {
    std::string m = ascii_lowered(method);
    return m == "connect" || m == "trace" || m == "track";
}

bool is_http_space(char c) { return c == ' ' || c == '\t'; }

// The Location text as a URL parser reads it: outer spaces and controls dropped, tabs and
// line breaks removed wherever they are.
std::string cleaned_location(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    std::string out;
    for (char c : text)
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

// A Location as the URL it names, written with URL characters only (RFC 3986: unreserved,
// reserved and %-escapes of two hex digits): a space and the bytes of UTF-8 text are escaped, as
// every URL parser escapes them. Any other byte (a backslash, a bare %, a brace or bar, a byte
// that is no UTF-8) is read differently by different parsers: such a Location is refused rather
// than guessed at.
std::optional<std::string> plain_location(std::string_view text) {
    constexpr std::string_view kMarks = "-._~:/?#[]@!$&'()*+,;=";
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    if (QString::fromUtf8(bytes).toUtf8() != bytes) return std::nullopt;  // not UTF-8
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            kMarks.find(c) != std::string_view::npos) {
            out += c;
        } else if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) && hex(text[i + 2])) {
            out += text.substr(i, 3);
            i += 2;
        } else if (c == ' ' || byte >= 0x80) {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool same_origin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

void drop_headers(HeaderList& headers, std::initializer_list<std::string_view> names) {
    std::erase_if(headers, [&](const auto& pair) {
        std::string name = ascii_lowered(pair.first);
        return std::find(names.begin(), names.end(), name) != names.end();
    });
}

}  // namespace

std::string scope_refusal(std::string_view url) {
    return "url not allowed on the configured scope: " + std::string(url);
}

std::optional<std::string> refuse_method(std::string_view method) {
    if (!is_http_token(method)) return "invalid HTTP method: " + escaped_controls(method);
    if (is_forbidden_method(method)) return "forbidden HTTP method: " + std::string(method);
    return std::nullopt;
}

std::string normalized_header_value(std::string_view value) {
    while (!value.empty() && is_http_space(value.front())) value.remove_prefix(1);
    while (!value.empty() && is_http_space(value.back())) value.remove_suffix(1);
    return std::string(value);
}

std::optional<std::string> refuse_header(std::string_view name, std::string_view value) {
    if (!is_http_token(name)) return "invalid header name: " + escaped_controls(name);
    if (value.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
        return "invalid header value for " + std::string(name);
    std::string key = ascii_lowered(name);
    bool forbidden = std::find(kForbiddenHeaders.begin(), kForbiddenHeaders.end(), key) != kForbiddenHeaders.end() ||
                     key.starts_with("proxy-") || key.starts_with("sec-");
    if (!forbidden && std::find(kMethodOverrides.begin(), kMethodOverrides.end(), key) != kMethodOverrides.end()) {
        // A method override may not name a method the module refuses to send.
        std::string_view rest = value;
        while (!rest.empty()) {
            std::size_t comma = rest.find(',');
            std::string item = normalized_header_value(rest.substr(0, comma));
            if (is_forbidden_method(item)) forbidden = true;
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    if (forbidden) return "forbidden header name: " + std::string(name);
    return std::nullopt;
}

std::optional<std::uint64_t> request_content_length(std::string_view method, std::uint64_t body_size) {
    if (body_size > 0 || method == "POST" || method == "PUT" || method == "PATCH") return body_size;
    return std::nullopt;
}

std::optional<std::string> refuse_body(std::string_view method, std::uint64_t body_size) {
    if (body_size > 0 && (method == "GET" || method == "HEAD")) return "Request with GET/HEAD method cannot have body.";
    return std::nullopt;
}

std::optional<std::string> refuse_header_size(const HeaderList& headers) {
    std::size_t bytes = 0;
    for (const auto& [name, value] : headers) bytes += name.size() + value.size() + 4;
    if (bytes > kMaxRequestHeaderBytes)
        return "the request's headers are larger than " + std::to_string(kMaxRequestHeaderBytes) + " bytes";
    return std::nullopt;
}

bool is_redirect_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RedirectStep next_redirect(const OutgoingRequest& current, int status, const std::optional<std::string>& location,
                           int hops, const std::function<bool(std::string_view)>& in_scope) {
    RedirectStep step;
    if (!is_redirect_status(status) || !location) return step;
    auto fail = [&](std::string error) {
        step.kind = RedirectStep::Kind::Fail;
        step.error = std::move(error);
        return step;
    };
    const std::string cleaned = cleaned_location(*location);
    // As the engine: an empty Location makes no redirect; the answer is the page's.
    if (cleaned.empty()) return step;
    if (hops >= kMaxRedirects) return fail("too many redirects: " + current.url);
    const std::optional<std::string> plain = plain_location(cleaned);
    if (!plain) return fail("invalid redirect location: " + escaped_controls(*location));
    const QUrl base(QString::fromStdString(current.url));
    QUrl relative(QString::fromLatin1(*plain), QUrl::StrictMode);
    if (!relative.isValid()) return fail("invalid redirect location: " + escaped_controls(*location));
    QUrl target = base.resolved(relative);
    if (!target.isValid() || target.host().isEmpty())
        return fail("invalid redirect location: " + escaped_controls(*location));
    if (!target.hasFragment() && base.hasFragment())
        target.setFragment(base.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    const std::string next_url = target.toString(QUrl::FullyEncoded).toStdString();
    if (!in_scope || !in_scope(next_url)) return fail(scope_refusal(next_url));

    step.kind = RedirectStep::Kind::Follow;
    step.next = current;
    step.next.url = next_url;
    const bool to_get = ((status == 301 || status == 302) && current.method == "POST") ||
                        (status == 303 && current.method != "GET" && current.method != "HEAD");
    if (to_get) {
        step.next.method = "GET";
        step.next.body_size = 0;
        drop_headers(step.next.headers, {"content-encoding", "content-language", "content-location", "content-type"});
    }
    if (!same_origin(base, target)) drop_headers(step.next.headers, {"authorization"});
    return step;
}

bool answer_waits(std::size_t request_unread, std::size_t all_unread) {
    return request_unread >= kMaxUnreadPerRequest || all_unread >= kMaxUnreadInAll;
}

}  // namespace norvanta::framework
