// JSON as it crosses the page bridge and the agent-service wire.
//
// `Json` (nlohmann::json) keeps object keys sorted: values a command assembles itself
// are written that way. Typed records keep their declared member order and are written
// with `OrderedJson`.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Compact text; text that is not valid UTF-8 is written with U+FFFD in its place.
std::string to_json_text(const Json& value);
std::string to_json_text(const OrderedJson& value);

// The deepest nesting of arrays and objects a caller's JSON may have; deeper input is refused
// before it is parsed (parsing, copying and writing JSON recurse once per level).
inline constexpr int kMaxArgumentNesting = 128;

// True when arrays and objects in `text` nest deeper than `limit` (one pass over the text,
// brackets inside strings not counted; the text need not be valid JSON).
bool json_nesting_exceeds(std::string_view text, int limit);

// Parses JSON text; nullopt when it is not JSON.
std::optional<Json> parse_json(std::string_view text);

// An optional text as a JSON string or null; a list of texts as an array of strings.
Json optional_string_to_json_value(const std::optional<std::string>& value);
Json string_list_to_json_value(const std::vector<std::string>& values);

// The text as a JSON string literal (for rejections that carry a plain text).
std::string json_string_literal(std::string_view text);

}  // namespace norvanta
