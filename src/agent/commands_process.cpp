// Managed processes, skill runs and run_local_command.
#include "agent/client.h"
#include "agent/command_frame.h"
#include "agent/command_groups.h"
#include "agent/records/execution.h"
#include "agent/records/process.h"

namespace norvanta::agent {
namespace {

using Strings = std::vector<std::string>;

// Reads the arguments a process start and a command run share, in their declared order, and
// gives them as the service's params (absent values as null, `args` never null).
Json command_run_params(ArgumentReader& args) {
    // This helper reads but does not check args.failure(). The caller must do so after its own
    // reads and before it sends the returned object, which until then may rest on a failed read.
    auto command = args.required<std::string>("command");
    auto arguments = args.optional<Strings>("args");
    auto cwd = args.optional<std::string>("cwd");
    // Taken as plain Json, so the shape of env is not looked at here; what the caller gives is
    // passed on.
    auto env = args.optional<Json>("env");
    auto shell = args.optional<std::string>("shell");
    // Both time limits are unsigned 32-bit milliseconds, so the largest is 4,294,967,295 ms, about
    // 49.7 days.
    auto timeout_ms = args.optional<std::uint32_t>("timeoutMs");
    auto no_output_timeout_ms = args.optional<std::uint32_t>("noOutputTimeoutMs");
    // For a call with command "ls" alone, args becomes [], env becomes {}, and cwd, shell,
    // timeoutMs and noOutputTimeoutMs become null.
    return Json{{"command", command},
                {"args", string_list_to_json_value(arguments.value_or(Strings{}))},
                {"cwd", value_or_null(cwd)},
                {"env", env.value_or(Json::object())},
                {"shell", value_or_null(shell)},
                {"timeoutMs", value_or_null(timeout_ms)},
                {"noOutputTimeoutMs", value_or_null(no_output_timeout_ms)}};
}

// Starts a process and answers with its LocalManagedProcess record, not with the outcome of the
// run, so the short read timeout is used. Later commands name the process by processId.
RequestPlan start_local_process(const CommandCall& call) {
    ArgumentReader args(call);
    Json params = command_run_params(args);
    // Read after the shared arguments and before the failure check, so that one check covers both
    // groups.
    auto detached = args.optional<bool>("detached");
    if (args.failure()) return reject_failure(args);
    // Added only once the arguments are known to be good. The key is sent even when the caller
    // left it out, then as false; run_local_command shares the other params but does not send it.
    params["detached"] = detached.value_or(false);
    return service_request("start_process", std::move(params), kShortReadTimeoutSecs,
                           decoded_answer<LocalManagedProcess>("agentd_process_decode_failed:"));
}

RequestPlan list_local_processes(const CommandCall&) {
    return read_request("list_processes", Json::object(), kShortReadTimeoutSecs,
                        decoded_answer<std::vector<LocalManagedProcess>>("agentd_process_list_decode_failed:"));
}

RequestPlan get_local_process(const CommandCall& call) {
    ArgumentReader args(call);
    auto process_id = args.required<std::string>("processId");
    if (args.failure()) return reject_failure(args);
    Json params = {{"processId", process_id}};
    return read_request("get_process", std::move(params), kShortReadTimeoutSecs,
                        decoded_answer<LocalManagedProcess>("agentd_process_get_decode_failed:"));
}

// Reads output from a cursor. Without one, null is sent and the service picks the starting point;
// nothing about the position is remembered here, so the caller has to pass the cursor on each
// poll.
RequestPlan poll_local_process_output(const CommandCall& call) {
    ArgumentReader args(call);
    auto process_id = args.required<std::string>("processId");
    auto cursor = args.optional<std::uint64_t>("cursor");
    auto max_bytes = args.optional<std::uint32_t>("maxBytes");
    if (args.failure()) return reject_failure(args);
    Json params = {
        {"processId", process_id}, {"cursor", value_or_null(cursor)}, {"maxBytes", value_or_null(max_bytes)}};
    return read_request("poll_process_output", std::move(params), kShortReadTimeoutSecs,
                        decoded_answer<LocalProcessOutputSlice>("agentd_process_output_decode_failed:"));
}

// Gives the same slice type as polling but is addressed by stream and offset instead of a cursor.
// The offset is 64 bits wide while maxBytes is 32, so a position may lie beyond 4 GiB though one
// slice cannot ask for that much.
RequestPlan read_local_process_log(const CommandCall& call) {
    ArgumentReader args(call);
    auto process_id = args.required<std::string>("processId");
    auto stream = args.optional<std::string>("stream");
    auto offset = args.optional<std::uint64_t>("offset");
    auto max_bytes = args.optional<std::uint32_t>("maxBytes");
    if (args.failure()) return reject_failure(args);
    // A missing stream becomes "combined", while a missing offset or maxBytes stays null. The
    // stream name is not checked here, so an unknown one is for the service to judge.
    Json params = {{"processId", process_id},
                   {"stream", stream.value_or("combined")},
                   {"offset", value_or_null(offset)},
                   {"maxBytes", value_or_null(max_bytes)}};
    return read_request("read_process_log", std::move(params), kShortReadTimeoutSecs,
                        decoded_answer<LocalProcessOutputSlice>("agentd_process_log_decode_failed:"));
}

RequestPlan stop_local_process(const CommandCall& call) {
    ArgumentReader args(call);
    auto process_id = args.required<std::string>("processId");
    auto signal = args.optional<std::string>("signal");
    if (args.failure()) return reject_failure(args);
    // A missing signal becomes "SIGTERM". A given one is passed on as text, with no check or
    // translation into a number on this side.
    Json params = {{"processId", process_id}, {"signal", signal.value_or("SIGTERM")}};
    return service_request("stop_process", std::move(params), kShortReadTimeoutSecs,
                           decoded_answer<LocalManagedProcess>("agentd_process_stop_decode_failed:"));
}

// Waits for a process and decodes an execution result instead of the process record that
// get_local_process returns. It uses the long read timeout because the answer may take as long as
// the process runs.
RequestPlan wait_local_process(const CommandCall& call) {
    ArgumentReader args(call);
    auto process_id = args.required<std::string>("processId");
    auto timeout_ms = args.optional<std::uint32_t>("timeoutMs");
    if (args.failure()) return reject_failure(args);
    // timeoutMs is a limit for the service alone. The time this side waits for the answer stays
    // kLongReadTimeoutSecs, so raising timeoutMs does not lengthen it.
    Json params = {{"processId", process_id}, {"timeoutMs", value_or_null(timeout_ms)}};
    return read_request("wait_process", std::move(params), kLongReadTimeoutSecs,
                        decoded_answer<LocalCommandExecutionResult>("agentd_process_wait_decode_failed:"));
}

// start_local_skill_process and run_local_skill share their arguments.
template <class R>
Reply skill_run(const CommandCall& call, const char* method, std::uint64_t timeout, std::string_view decode_code) {
    // R is the record the answer must decode into. Unlike the plan builders around it, this
    // function makes the call itself and returns the finished Reply, which is why its two callers
    // are registered as AgentWorker.
    ArgumentReader args(call);
    auto name = args.required<std::string>("name");
    auto arguments = args.optional<Strings>("args");
    auto timeout_ms = args.optional<std::uint32_t>("timeoutMs");
    auto no_output_timeout_ms = args.optional<std::uint32_t>("noOutputTimeoutMs");
    if (args.failure()) return reject_failure(args);
    // Runs after the failure check, when name is known to have been read, and before the call, so
    // a refused name never reaches the service. The checker's error is returned as it is.
    if (auto checked = check_skill_name(name); !checked) return Reply::reject(checked.error());
    Json params = {{"name", name},
                   {"args", string_list_to_json_value(arguments.value_or(Strings{}))},
                   {"timeoutMs", value_or_null(timeout_ms)},
                   {"noOutputTimeoutMs", value_or_null(no_output_timeout_ms)}};
    // Ensure::Yes is needed because the AgentWorker mode, unlike AgentStartThenRequest, does not
    // name a start of the service; the call has to ask for it.
    return decoded_reply<R>(call_agent(Ensure::Yes, method, params, timeout), decode_code);
}

// Answers with the process record, so the short timeout is enough; run_local_skill sends the same
// params to another method and waits for the result with the long one.
Reply start_local_skill_process(const CommandCall& call, AppHost&) {
    return skill_run<LocalManagedProcess>(call, "start_skill_process", kShortReadTimeoutSecs,
                                          "agentd_skill_process_decode_failed:");
}

Reply run_local_skill(const CommandCall& call, AppHost&) {
    return skill_run<LocalCommandExecutionResult>(call, "run_skill", kLongReadTimeoutSecs,
                                                  "agentd_skill_decode_failed:");
}

// Sends what start_local_process sends, less detached, but the answer is the result of the
// finished command. Hence the long read timeout, which holds whatever timeoutMs the caller gave.
RequestPlan run_local_command(const CommandCall& call) {
    ArgumentReader args(call);
    Json params = command_run_params(args);
    if (args.failure()) return reject_failure(args);
    return service_request("run_local_command", std::move(params), kLongReadTimeoutSecs,
                           decoded_answer<LocalCommandExecutionResult>("agentd_command_decode_failed:"));
}

}  // namespace

// The way of adding must match the handler: functions that return a RequestPlan go through
// add_request_command, those that return a Reply go to registry.add.
void register_process_commands(CommandRegistry& registry) {
    add_request_command(registry, "start_local_process", CommandMode::AgentStartThenRequest, start_local_process);
    add_request_command(registry, "list_local_processes", CommandMode::AgentStartThenRequest, list_local_processes);
    add_request_command(registry, "get_local_process", CommandMode::AgentStartThenRequest, get_local_process);
    add_request_command(registry, "poll_local_process_output", CommandMode::AgentStartThenRequest,
                        poll_local_process_output);
    add_request_command(registry, "read_local_process_log", CommandMode::AgentStartThenRequest, read_local_process_log);
    add_request_command(registry, "stop_local_process", CommandMode::AgentStartThenRequest, stop_local_process);
    add_request_command(registry, "wait_local_process", CommandMode::AgentStartThenRequest, wait_local_process);
    registry.add("start_local_skill_process", CommandMode::AgentWorker, start_local_skill_process);
    registry.add("run_local_skill", CommandMode::AgentWorker, run_local_skill);
    add_request_command(registry, "run_local_command", CommandMode::AgentStartThenRequest, run_local_command);
}

}  // namespace norvanta::agent
