// An answer's head as a browser's fetch shows it to the page: what the page may see of the
// headers, one value per name, and a status text the page's Response accepts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvanta::framework {

using RawHeaders = std::vector<std::pair<std::string, std::string>>;

// How many header fields of one answer the page gets at most (as a browser, it keeps far more
// than the hundred some servers stop at); the fields past it are left out.
inline constexpr std::size_t kMaxPageHeaderFields = 1000;

// The page's headers of an answer, and what was left out of them that the server sent: how
// many fields or values, and why the first of them was (for the log).
struct PageHeaders {
    RawHeaders headers;
    int left_out = 0;
    std::string first_left_out;
};

// The headers for the page, from the answer's header fields as they came (bytes; a name may come
// more than once, and a line break inside a value parts values of their own). `Set-Cookie` and `Set-Cookie2` are not
// the page's (the cookie jar takes them); values of one name are joined with ", " in the order they came, under the
// name as first seen; lines of one value (a line break inside it) count as values of their own; outer spaces, tabs and
// carriage returns are trimmed. Left out, as a browser's fetch would refuse them: a field whose
// name is not a token, a value that still holds a CR or NUL, and the fields past
// `kMaxPageHeaderFields`; the rest of the answer's headers stay. Every byte of a value is one
// character for the page (code points up to U+00FF, here as UTF-8), which is how fetch shows
// header bytes.
PageHeaders page_response_headers(const RawHeaders& raw);

// The reason phrase for the page: the same text when every character is a tab, a space, a
// visible ASCII character or U+0080..U+00FF (`latin1`: one byte per character), else "".
std::string page_status_text(std::string_view latin1);

}  // namespace norvanta::framework
