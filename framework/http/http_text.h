// The text rules HTTP shares between requests and answers: tokens (methods and header names) and
// the ASCII case of names.
#pragma once

#include <optional>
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

// The bytes of a text whose every character stands for one byte, which is how the page hands over
// binary data as a text: U+0000..U+00FF are that byte, U+0100..U+01FF the byte of their number
// less 0x100 (the page writes bytes a JSON text would escape that way, so each byte costs at most
// two bytes of UTF-8); none when a character is past U+01FF or the UTF-8 is broken.
std::optional<std::string> bytes_of_byte_text(std::string_view utf8);

}  // namespace norvanta::framework
