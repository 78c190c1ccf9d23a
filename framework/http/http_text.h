// The text rules HTTP shares between requests and answers: tokens (methods and header names) and
// the ASCII case of names.
#pragma once

#include <string>
#include <string_view>

namespace norvanta::framework {

// A character of a token: letters, digits and !#$%&'*+-.^_`|~
bool is_token_char(unsigned char c);

// A non-empty run of token characters.
bool is_http_token(std::string_view text);

// The text with ASCII letters in lower case; every other byte as it is.
std::string ascii_lowered(std::string_view text);

// The text for an error or a log line: control bytes as \xNN, so it never carries a line break,
// and at most its first 200 bytes ("..." after them).
std::string escaped_controls(std::string_view text);

}  // namespace norvanta::framework
