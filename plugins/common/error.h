// The native modules' error record {code, message}: the shared `Failure`. A module command
// rejects with its JSON object; its text form is "[code] message".
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "core/command.h"
#include "core/decode.h"
#include "core/result.h"

namespace norvanta::plugins {

using Error = Failure;

// From a code and a message, both copied.
Error plugin_error(std::string_view code, std::string_view message);
// From a code and an already formatted message, which the record takes over.
Error plugin_error_from_owned_message(std::string_view code, std::string&& message);

OrderedJson plugin_error_to_json(const Error& error);
std::string plugin_error_to_text(const Error& error);

// The rejection of a module command: the record's JSON object.
Reply reject_with_error(const Error& error);

// The record as a member of a native reply, read with the JSON decoder (a Result cannot
// hold a Failure as its value); it becomes the module's error record.
struct ErrorRecord {
    std::string code;
    std::string message;
};

Error plugin_error_from_record(ErrorRecord&& record);

}  // namespace norvanta::plugins

template <>
struct norvanta::decode::RecordTraits<norvanta::plugins::ErrorRecord> {
    static constexpr std::string_view name = "Error";
    static constexpr auto fields =
        std::make_tuple(field("code", &plugins::ErrorRecord::code), field("message", &plugins::ErrorRecord::message));
};
