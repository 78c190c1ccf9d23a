// The run history and the requests that wait for the user's approval.
#pragma once

#include <optional>
#include <string>

#include "core/decode.h"

namespace norvanta::agent {

// One entry of the run history. run_id is optional here, whereas id is a plain member, so use id
// to tell entries apart. An empty completed_at has to be handled by whoever computes a duration
// from started_at.
struct LocalRunHistoryItem {
    std::string id;
    std::optional<std::string> run_id;
    std::optional<std::string> trace_id;
    std::string source;
    std::string run_type;
    std::string status;
    std::string summary;
    // Starts as JSON null and has no absent state, in contrast to response_payload below, which
    // can also be missing altogether.
    Json request_payload = nullptr;
    std::optional<Json> response_payload;
    std::optional<std::string> stdout_text;
    std::optional<std::string> stderr_text;
    std::optional<std::string> error_message;
    std::string started_at;
    std::optional<std::string> completed_at;
};

// A request waiting for the user. Unlike in the history entry, run_id is a plain member here, so
// there is no separate state for an approval without a run; only trace_id may be absent.
struct LocalApproval {
    std::string id;
    std::string run_id;
    std::optional<std::string> trace_id;
    std::string created_at;
    std::string kind;
    std::string summary;
    Json payload = nullptr;
};

}  // namespace norvanta::agent

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalRunHistoryItem> {
    using R = norvanta::agent::LocalRunHistoryItem;
    static constexpr std::string_view name = "LocalRunHistoryItem";
    // Here too the keys "stdout" and "stderr" differ from the member names. Renaming a member is a
    // local change, but renaming a key string changes the record's outside form.
    static constexpr auto fields = std::make_tuple(
        field("id", &R::id), field("run_id", &R::run_id), field("trace_id", &R::trace_id), field("source", &R::source),
        field("run_type", &R::run_type), field("status", &R::status), field("summary", &R::summary),
        field("request_payload", &R::request_payload), field("response_payload", &R::response_payload),
        field("stdout", &R::stdout_text), field("stderr", &R::stderr_text), field("error_message", &R::error_message),
        field("started_at", &R::started_at), field("completed_at", &R::completed_at));
};

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalApproval> {
    using R = norvanta::agent::LocalApproval;
    static constexpr std::string_view name = "LocalApproval";
    // payload uses plain field, so its null initial value is not announced to the decoder through
    // field_with_default.
    static constexpr auto fields =
        std::make_tuple(field("id", &R::id), field("run_id", &R::run_id), field("trace_id", &R::trace_id),
                        field("created_at", &R::created_at), field("kind", &R::kind), field("summary", &R::summary),
                        field("payload", &R::payload));
};
