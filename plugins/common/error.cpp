/*
 * Builds the native modules' error record and writes it as a JSON object, which a rejected reply
 * carries, or as one line of text.
 */
#include "plugins/common/error.h"

namespace norvanta::plugins {

Error plugin_error(std::string_view code, std::string_view message) {
    return Error{std::string(code), std::string(message)};
}

Error plugin_error_from_owned_message(std::string_view code, std::string&& message) {
    return Error{std::string(code), std::move(message)};
}

Error plugin_error_from_record(ErrorRecord&& record) {
    return Error{std::move(record.code), std::move(record.message)};
}

// `code` goes in before `message`, and the ordered object keeps that order in the text, which the
// tests compare character by character.
OrderedJson plugin_error_to_json(const Error& error) {
    OrderedJson out = OrderedJson::object();
    out["code"] = error.code;
    out["message"] = error.message;
    return out;
}

std::string plugin_error_to_text(const Error& error) { return "[" + error.code + "] " + error.message; }

Reply reject_with_error(const Error& error) { return Reply{false, to_json_text(plugin_error_to_json(error))}; }

}  // namespace norvanta::plugins
