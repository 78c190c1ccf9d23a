// Reading a command's arguments: one call from the page carries a JSON object of
// camelCase keys; each argument is read by key, in the order the command declares them,
// and the first failure becomes the call's rejection text:
//   invalid args `<key>` for command `<command>`: <detail>
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/decode.h"

namespace norvanta {

// One call of an application command as the page bridge delivers it.
struct CommandCall {
    std::string name;
    Json args = Json::object();
    bool bytes_payload = false;  // the call carried raw bytes instead of a JSON object
};

std::string argument_error(std::string_view command, std::string_view key, std::string_view detail);

namespace detail {
// The value under `key`, or nullptr when the call has no such key.
const Json* argument_value(const CommandCall& call, std::string_view key);
std::string bytes_payload_detail(const CommandCall& call, std::string_view key);
}  // namespace detail

// A required argument (text, record, ...): a missing key is an error; a null is read like any
// other value, so a text argument gives the reader's "invalid type: null, expected a string".
template <class T>
Result<T> read_command_argument(const CommandCall& call, std::string_view key) {
    if (call.bytes_payload) return fail(argument_error(call.name, key, detail::bytes_payload_detail(call, key)));
    const Json* value = detail::argument_value(call, key);
    if (value == nullptr)
        return fail(
            argument_error(call.name, key, "command " + call.name + " missing required key " + std::string(key)));
    auto decoded = decode::decode_value<T>(*value);
    if (!decoded) return fail(argument_error(call.name, key, decoded.error()));
    return decoded;
}

// An optional argument: missing or null is none.
template <class T>
Result<std::optional<T>> read_optional_argument(const CommandCall& call, std::string_view key) {
    if (call.bytes_payload) return fail(argument_error(call.name, key, detail::bytes_payload_detail(call, key)));
    const Json* value = detail::argument_value(call, key);
    if (value == nullptr || value->is_null()) return std::optional<T>{};
    auto decoded = decode::decode_value<T>(*value);
    if (!decoded) return fail(argument_error(call.name, key, decoded.error()));
    return std::optional<T>(std::move(decoded).value());
}

}  // namespace norvanta
