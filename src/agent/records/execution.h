// The outcome of one finished run on the user's machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/decode.h"

namespace norvanta::agent {

// One record for success and failure alike: ok and status are plain members, while details that
// may not apply, such as an exit code, a signal or an error message, are optional. A fresh record
// has ok false, so it does not read as a success before it is filled.
struct LocalCommandExecutionResult {
    bool ok = false;
    std::string status;
    std::optional<std::string> process_id;
    // Empty means no exit code is known, which is not the same as 0; test for presence before
    // comparing.
    std::optional<std::int32_t> exit_code;
    std::optional<std::string> signal;
    bool timed_out = false;
    std::optional<std::string> error_message;
    std::string stdout_text;
    std::string stderr_text;
    std::string combined_output;
    // The counts are members of their own and are not derived here from the lengths of the texts,
    // so changing a text does not update them.
    std::uint64_t stdout_bytes = 0;
    std::uint64_t stderr_bytes = 0;
    std::uint64_t combined_bytes = 0;
    std::optional<std::string> stdout_path;
    std::optional<std::string> stderr_path;
    std::optional<std::string> combined_path;
    std::optional<std::string> last_output_at;
    bool output_truncated = false;
    std::uint64_t discarded_bytes = 0;
    // Can be absent or hold a JSON null; the two must not be merged when the record is copied or
    // tested.
    std::optional<Json> response_payload;
};

}  // namespace norvanta::agent

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalCommandExecutionResult> {
    using R = norvanta::agent::LocalCommandExecutionResult;
    static constexpr std::string_view name = "LocalCommandExecutionResult";
    // The keys "stdout" and "stderr" map to stdout_text and stderr_text. Both short names are
    // macros of <cstdio>, so members named like that could be rewritten by the preprocessor.
    static constexpr auto fields = std::make_tuple(
        field("ok", &R::ok), field("status", &R::status), field("process_id", &R::process_id),
        field("exit_code", &R::exit_code), field("signal", &R::signal), field("timed_out", &R::timed_out),
        field("error_message", &R::error_message), field("stdout", &R::stdout_text), field("stderr", &R::stderr_text),
        field("combined_output", &R::combined_output), field("stdout_bytes", &R::stdout_bytes),
        field("stderr_bytes", &R::stderr_bytes), field("combined_bytes", &R::combined_bytes),
        field("stdout_path", &R::stdout_path), field("stderr_path", &R::stderr_path),
        field("combined_path", &R::combined_path), field("last_output_at", &R::last_output_at),
        field("output_truncated", &R::output_truncated), field("discarded_bytes", &R::discarded_bytes),
        field("response_payload", &R::response_payload));
};
