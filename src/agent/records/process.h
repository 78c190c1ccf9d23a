// Managed processes of the agent service and windows of their output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/decode.h"

namespace norvanta::agent {

// A snapshot of one process: what was started, how it ended and its output. The output appears
// three times, as stdout, stderr and combined text, each with a byte count and an optional path.
// The combined text is carried separately because the order in which the two streams were mixed
// cannot be recovered from them.
struct LocalManagedProcess {
    std::string id;
    std::string run_kind;
    std::string summary;
    std::optional<std::string> skill_name;
    // Optional, so a record without a process number need not use 0, which means something else to
    // calls such as kill.
    std::optional<std::uint32_t> pid;
    std::string command;
    std::vector<std::string> args;
    std::optional<std::string> cwd;
    std::string status;
    // Signed and optional: check for a value first, since an absent code is neither success nor
    // failure. The signal is kept apart from it as text.
    std::optional<std::int32_t> exit_code;
    std::optional<std::string> signal;
    std::string started_at;
    std::optional<std::string> ended_at;
    std::string stdout_text;
    std::string stderr_text;
    std::string combined_output;
    // Counts are 64 bits wide, so output beyond 4 GiB does not wrap; keep that width when copying
    // them into other types.
    std::uint64_t stdout_bytes = 0;
    std::uint64_t stderr_bytes = 0;
    std::uint64_t combined_bytes = 0;
    std::optional<std::string> stdout_path;
    std::optional<std::string> stderr_path;
    std::optional<std::string> combined_path;
    std::optional<std::string> last_output_at;
    std::optional<std::string> error_message;
    bool timed_out = false;
    bool output_truncated = false;
    // Goes with output_truncated, but the type does not force the two to agree.
    std::uint64_t discarded_bytes = 0;
};

// One window of a process's output together with the state of the process, so a reader following
// the output also learns how the process ended without a second record.
struct LocalProcessOutputSlice {
    std::string process_id;
    std::string stream;
    std::uint64_t offset = 0;
    // The position for the next read is given explicitly; take it from here and do not work it out
    // from content.size().
    std::uint64_t next_offset = 0;
    std::uint64_t bytes_read = 0;
    std::uint64_t total_bytes = 0;
    // Says whether more output is there, which is separate from whether the process has ended;
    // status and exit_code tell that.
    bool has_more = false;
    std::string content;
    std::string path;
    std::string status;
    std::optional<std::int32_t> exit_code;
    std::optional<std::string> signal;
    bool timed_out = false;
    std::optional<std::string> error_message;
};

}  // namespace norvanta::agent

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalManagedProcess> {
    using R = norvanta::agent::LocalManagedProcess;
    static constexpr std::string_view name = "LocalManagedProcess";
    // args uses plain field here, unlike the args of LocalMcpServerCatalog, which go through
    // field_with_default. The texts again use the short keys "stdout" and "stderr".
    static constexpr auto fields = std::make_tuple(
        field("id", &R::id), field("run_kind", &R::run_kind), field("summary", &R::summary),
        field("skill_name", &R::skill_name), field("pid", &R::pid), field("command", &R::command),
        field("args", &R::args), field("cwd", &R::cwd), field("status", &R::status), field("exit_code", &R::exit_code),
        field("signal", &R::signal), field("started_at", &R::started_at), field("ended_at", &R::ended_at),
        field("stdout", &R::stdout_text), field("stderr", &R::stderr_text),
        field("combined_output", &R::combined_output), field("stdout_bytes", &R::stdout_bytes),
        field("stderr_bytes", &R::stderr_bytes), field("combined_bytes", &R::combined_bytes),
        field("stdout_path", &R::stdout_path), field("stderr_path", &R::stderr_path),
        field("combined_path", &R::combined_path), field("last_output_at", &R::last_output_at),
        field("error_message", &R::error_message), field("timed_out", &R::timed_out),
        field("output_truncated", &R::output_truncated), field("discarded_bytes", &R::discarded_bytes));
};

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalProcessOutputSlice> {
    using R = norvanta::agent::LocalProcessOutputSlice;
    static constexpr std::string_view name = "LocalProcessOutputSlice";
    // Every entry uses plain field, including the counters and flags that the struct initializes
    // to 0 or false.
    static constexpr auto fields = std::make_tuple(
        field("process_id", &R::process_id), field("stream", &R::stream), field("offset", &R::offset),
        field("next_offset", &R::next_offset), field("bytes_read", &R::bytes_read),
        field("total_bytes", &R::total_bytes), field("has_more", &R::has_more), field("content", &R::content),
        field("path", &R::path), field("status", &R::status), field("exit_code", &R::exit_code),
        field("signal", &R::signal), field("timed_out", &R::timed_out), field("error_message", &R::error_message));
};
