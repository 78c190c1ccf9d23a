#include "core/peer_json.h"

namespace norvanta {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of the `\uXXXX` escape at `at`, or -1 when there is none there.
int escaped_unit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool is_high(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string reader_message(const std::exception& e) {
    std::string text = e.what();
    if (!text.empty() && text.front() == '[') {
        auto end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

std::optional<std::string> lone_surrogate_escapes_replaced(std::string_view text) {
    std::optional<std::string> out;
    // A backslash only ever starts an escape (outside strings it makes the text invalid anyway), so
    // stepping over whole escapes keeps an escaped backslash ("\\uD800") from being read as one.
    std::size_t i = text.find('\\');
    while (i != std::string_view::npos && i < text.size()) {
        const int unit = escaped_unit(text, i);
        std::size_t next = i + 2;
        if (is_high(unit) && is_low(escaped_unit(text, i + 6))) {
            next = i + 12;  // a pair, kept
        } else if (is_high(unit) || is_low(unit)) {
            if (!out) out.emplace(text);
            out->replace(i, 6, "\\uFFFD");  // the same length: positions stay those of `text`
            next = i + 6;
        } else if (unit >= 0) {
            next = i + 6;
        }
        i = text.find('\\', next);
    }
    return out;
}

Result<Json> read_peer_json(std::string_view text, const Json::parser_callback_t& callback) {
    const auto replaced = lone_surrogate_escapes_replaced(text);
    try {
        return Json::parse(replaced ? std::string_view(*replaced) : text, callback);
    } catch (const std::exception& e) {
        return fail(reader_message(e));
    }
}

}  // namespace norvanta
