// UTF-8 helpers shared by the bridges and commands: lossy decoding and trimming of
// Unicode white space.
#pragma once

#include <string>
#include <string_view>

namespace norvanta::text {

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD (one per maximal
// invalid subpart, as the Unicode standard recommends).
std::string utf8_lossy(std::string_view bytes);

// Whether the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

// One code point read from UTF-8: the code point and the length of its sequence; an invalid
// sequence reads as U+FFFD over its maximal invalid subpart, with `valid` false.
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;
    bool valid = false;
};
// The code point that begins at byte `at` (less than the size of `bytes`).
CodePoint code_point_at(std::string_view bytes, std::size_t at);

// Whether the code point has the Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

// The text without Unicode white space at both ends. The text must be valid UTF-8.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace norvanta::text
