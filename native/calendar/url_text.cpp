/*
 * Checks a text byte by byte and returns it whole or not at all; nothing is escaped or repaired.
 */
#include "native/calendar/url_text.h"

#include <cctype>
#include <cstring>

namespace norvanta::calendar {
namespace {

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool is_uri_char(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    // The search also finds the list's terminating zero, so a zero byte needs its own test.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr && c != '\0';
}

}  // namespace

std::optional<std::string> url_from_text(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must exist: "a%2" fails, as 1 + 2 reaches its size of 3.
            if (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) return std::nullopt;
            i += 2;
            continue;
        }
        if (!is_uri_char(c)) return std::nullopt;
    }
    return std::string(text);
}

}  // namespace norvanta::calendar
