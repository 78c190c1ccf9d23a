// The native modules' error record {code, message}: a module command rejects with its
// JSON object; its text form is "[code] message".
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "core/command.h"
#include "core/decode.h"

namespace norvanta::plugins {

struct Error {
    std::string code;
    std::string message;
};

// From a code and a message, both copied.
Error plugin_error(std::string_view code, std::string_view message);
// From a code and an already formatted message, which the record takes over.
Error plugin_error_from_owned_message(std::string_view code, std::string&& message);

OrderedJson plugin_error_to_json(const Error& error);
std::string plugin_error_to_text(const Error& error);

// The rejection of a module command: the record's JSON object.
Reply reject_with_error(const Error& error);

}  // namespace norvanta::plugins

template <>
struct norvanta::decode::RecordTraits<norvanta::plugins::Error> {
    static constexpr std::string_view name = "Error";
    static constexpr auto fields =
        std::make_tuple(field("code", &plugins::Error::code), field("message", &plugins::Error::message));
};
