// The frame every agent command follows: read the arguments in declared order (the first
// failure is the answer), make sure the service runs where the command needs it, send one
// request, and answer with the raw result or with the record it decodes into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/args.h"
#include "core/command.h"

namespace norvanta::agent {

// Reads a command's arguments one by one; after the first failure nothing more is read and
// `failure()` holds the argument error.
class ArgumentReader {
public:
    explicit ArgumentReader(const CommandCall& call) : call_(call) {}

    template <class T>
    T required(std::string_view key) {
        if (failure_) return T{};
        auto value = read_command_argument<T>(call_, key);
        if (!value) {
            failure_ = value.failure();
            return T{};
        }
        return std::move(value).value();
    }

    template <class T>
    std::optional<T> optional(std::string_view key) {
        if (failure_) return std::nullopt;
        auto value = read_optional_argument<T>(call_, key);
        if (!value) {
            failure_ = value.failure();
            return std::nullopt;
        }
        return std::move(value).value();
    }

    const std::optional<Failure>& failure() const { return failure_; }

private:
    const CommandCall& call_;
    std::optional<Failure> failure_;
};

// The answer to a command whose arguments failed: the reader's first failure.
inline Reply reject_failure(const ArgumentReader& args) { return Reply::reject(*args.failure()); }

enum class Ensure { Yes, No };

// Optionally `ensure_agentd_running`, then one `agentd_rpc`; every error text unchanged.
Result<Json> call_agent(Ensure ensure, const std::string& method, const Json& params, std::uint64_t timeout_secs);

// Registers a command that is one request to the service: `plan` and, made from it, the body
// that sends the request and waits for it. `mode` is `AgentRequest` or `AgentStartThenRequest`
// and alone decides whether the service is started first.
void add_request_command(CommandRegistry& registry, std::string name, CommandMode mode, RequestPlanner plan);

// A plan carried out on the calling thread: `call_agent`, then the plan's answer.
Reply run_request(RequestPlan plan);

// The request of a plan: the service's method and params, with the reply made by `answer`.
ServiceRequest service_request(std::string method, Json params, std::uint64_t timeout_secs,
                               std::function<Reply(const Result<Json>&)> answer);

// A request whose method changes nothing in the service, to a service that must run: it may be
// sent beside the probe (`ServiceRequest::changes_nothing`).
ServiceRequest read_request(std::string method, Json params, std::uint64_t timeout_secs,
                            std::function<Reply(const Result<Json>&)> answer);

// The result resolved unchanged (objects inside with sorted keys).
Reply raw_reply(const Result<Json>& result);

// The result decoded into `T` (a record or a list of records) and encoded again; a decode
// fault rejects with `code` followed by the decoder's message.
template <class T>
Reply decoded_reply(const Result<Json>& result, std::string_view code) {
    if (!result) return Reply::reject(result.error());
    auto decoded = decode::decode_value<T>(result.value());
    if (!decoded) return Reply::reject(std::string(code) + decoded.error());
    return Reply{true, decode::encode_text(decoded.value())};
}

// The answer of a plan whose result decodes into `T` (as `decoded_reply`).
template <class T>
std::function<Reply(const Result<Json>&)> decoded_answer(std::string_view code) {
    return [code = std::string(code)](const Result<Json>& result) { return decoded_reply<T>(result, code); };
}

// JSON values of optional arguments: the value, or null.
template <class T>
Json value_or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// A skill's name must name one existing folder under <agent home>/skills.
Status check_skill_name(const std::string& name);
// A skill-hub slug may not hold "..", "/", ":" or white space.
Status check_clawhub_slug(const std::string& slug);

}  // namespace norvanta::agent
