// What the http module lets the page put on a request and how it follows redirects: the
// rules browsers apply to fetch, kept apart from the network code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvanta::framework {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as it goes out: after every redirect the next hop is a new one.
struct OutgoingRequest {
    std::string method;
    std::string url;
    HeaderList headers;
    // The length of the body the page sends in pieces, as the request goes out (0: none).
    std::uint64_t body_size = 0;
};

inline constexpr int kMaxRedirects = 20;

// The Content-Length a request of `method` with a body of `body_size` bytes says: any body's, and
// 0 for the methods whose request always says it.
std::optional<std::uint64_t> request_content_length(std::string_view method, std::uint64_t body_size);

// The refusal of a request the engine would not send: a GET or HEAD with a body.
std::optional<std::string> refuse_body(std::string_view method, std::uint64_t body_size);

// The refusal for a method the module does not send (not a token, or CONNECT/TRACE/TRACK).
std::optional<std::string> refuse_method(std::string_view method);

// The header value as it is sent: leading and trailing spaces and tabs removed.
std::string normalized_header_value(std::string_view value);

// The refusal for a header the page may not send: a name that is not a token, a value with
// NUL, CR or LF, or a header the network layer owns (Host, Cookie, Content-Length...).
std::optional<std::string> refuse_header(std::string_view name, std::string_view value);

// As much of the page's headers as a request carries, all lines together: the transport builds a
// request's head within a bound of its own (1 MiB); a request past this one is refused before
// anything is sent.
inline constexpr std::size_t kMaxRequestHeaderBytes = std::size_t(256) << 10;

// The refusal of headers that are larger together than `kMaxRequestHeaderBytes`.
std::optional<std::string> refuse_header_size(const HeaderList& headers);

// The redirect statuses that are followed when the answer names a Location.
bool is_redirect_status(int status);

// What to do with an answer of `status` to `current` after `hops` redirects already followed.
struct RedirectStep {
    enum class Kind { Deliver, Follow, Fail };
    Kind kind = Kind::Deliver;
    OutgoingRequest next;  // Follow
    std::string error;     // Fail
};
RedirectStep next_redirect(const OutgoingRequest& current, int status, const std::optional<std::string>& location,
                           int hops, const std::function<bool(std::string_view)>& in_scope);

std::string scope_refusal(std::string_view url);  // "url not allowed on the configured scope: <url>"

// How much of the answers the module holds before the engine takes it for the page: per request
// and for all requests together. At either bound the transfers wait (their servers with them)
// until the engine has taken some, which it does as the page reads: an answer of any size comes
// at the page's pace, and the program's memory stays flat.
inline constexpr std::size_t kMaxUnreadPerRequest = std::size_t(4) << 20;
inline constexpr std::size_t kMaxUnreadInAll = std::size_t(64) << 20;

// Whether a transfer waits while `request_unread` bytes of its answer (`all_unread` of all
// answers, its own included) are held unread.
bool answer_waits(std::size_t request_unread, std::size_t all_unread);

}  // namespace norvanta::framework
