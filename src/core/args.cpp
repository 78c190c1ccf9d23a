/*
 * Builds the rejection texts for command arguments and looks up single values in a call.
 */
#include "core/args.h"

namespace norvanta {

std::string argument_error(std::string_view command, std::string_view key, std::string_view detail) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

namespace detail {

// The result points into call.args, so it is valid only while the call lives unchanged. A key
// holding null gives a non-null pointer, which lets callers tell it from a missing key.
const Json* argument_value(const CommandCall& call, std::string_view key) {
    if (!call.args.is_object()) return nullptr;
    auto it = call.args.find(std::string(key));
    return it == call.args.end() ? nullptr : &*it;
}

std::string bytes_payload_detail(const CommandCall& call, std::string_view key) {
    return "command " + call.name + " expected a value for key " + std::string(key) +
           " but the IPC call used a bytes payload";
}

}  // namespace detail
}  // namespace norvanta
