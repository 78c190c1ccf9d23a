// An answer's head as a browser's fetch shows it to the page: what the page may see of the
// headers, one value per name, and a status text the page's Response accepts.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvanta::framework {

using RawHeaders = std::vector<std::pair<std::string, std::string>>;

// The headers for the page, from the answer's headers as the network layer gives them (bytes;
// a name may come more than once, and the layer joins repeated `Set-Cookie` lines with a line
// break). `Set-Cookie` and `Set-Cookie2` are left out (the cookie jar takes them); values of
// one name are joined with ", " in the order they came, under the name as first seen; lines
// of one value (a line break inside it) count as values of their own; outer spaces and tabs
// are trimmed. A header whose name is not a token or whose value holds NUL is left out.
// Every byte of a value is one character for the page (code points up to U+00FF, here as
// UTF-8), which is how fetch shows header bytes.
RawHeaders page_response_headers(const RawHeaders& raw);

// The reason phrase for the page: the same text when every character is a tab, a space, a
// visible ASCII character or U+0080..U+00FF (`latin1`: one byte per character), else "".
std::string page_status_text(std::string_view latin1);

}  // namespace norvanta::framework
