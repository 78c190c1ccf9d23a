/*
 * Turns JSON values into compact text and back, reporting malformed input as an empty result
 * instead of an exception. The nesting check works on raw text and needs no parse first.
 */
#include "core/json_text.h"

namespace norvanta {

// Indent -1 keeps the output on one line; the replace handler substitutes invalid UTF-8, where the
// default would throw.
std::string to_json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string to_json_text(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// Counts open brackets outside strings: "[[1]]" exceeds a limit of 1 but not 2.
bool json_nesting_exceeds(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            // A stray closer must not push the depth below zero, or later nesting would be
            // undercounted.
            if (depth > 0) --depth;
        }
    }
    return false;
}

std::optional<Json> parse_json(std::string_view text) {
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

Json optional_string_to_json_value(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json string_list_to_json_value(const std::vector<std::string>& values) {
    Json array = Json::array();
    for (const auto& v : values) array.push_back(v);
    return array;
}

std::string json_string_literal(std::string_view text) { return to_json_text(Json(std::string(text))); }

}  // namespace norvanta
