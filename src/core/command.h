// Application commands: what a command body receives, what it answers, and how the
// subsystems hand their bodies to the dispatcher.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/args.h"
#include "core/json_text.h"
#include "core/result.h"

namespace norvanta {

struct AppState;

// The one answer to a call: `json` is the result value when `ok`, else the rejection
// value (a JSON string for application commands, an {code, message} object for modules).
struct Reply {
    bool ok = false;
    std::string json;

    static Reply resolve_text(std::string json_text) { return Reply{true, std::move(json_text)}; }
    static Reply resolve(const Json& value) { return Reply{true, to_json_text(value)}; }
    static Reply resolve(const OrderedJson& value) { return Reply{true, to_json_text(value)}; }
    template <class T>
    static Reply resolve_record(const T& record) {
        return Reply{true, decode::encode_text(record)};
    }
    static Reply reject(std::string_view text) { return Reply{false, json_string_literal(text)}; }
    static Reply reject(const Failure& failure) { return reject(failure_text(failure)); }
};

// A body's Result turned into the reply: the value encoded, the error text rejected.
template <class T>
Reply reply_from(const Result<T>& result) {
    if (!result) return Reply::reject(result.error());
    return Reply{true, decode::encode_text(result.value())};
}

// What a command body may reach of the running application. The desktop glue implements
// it; tests use a fake.
class AppHost {
public:
    virtual ~AppHost() = default;
    virtual AppState& state() = 0;
    // Sends an event with a JSON payload to every listener of the application.
    virtual void emit(const std::string& event, const std::string& payload_json) = 0;
    // Runs `work` on the GUI thread and waits for it (runs it at once on the GUI thread).
    virtual void run_on_main_thread(const std::function<void()>& work) = 0;
    // The folder of the running executable.
    virtual std::string executable_dir() = 0;
    // Replaces the tray menu with the two items in the given labels. The error is the
    // shell's error text ("shell_tray_not_found", "shell_tray_menu_build_failed:..." ...).
    virtual std::optional<std::string> replace_tray_menu(const std::string& show_label,
                                                         const std::string& quit_label) = 0;
};

// How a command runs:
//   AtOnce        synchronous and never waits on I/O: on the GUI thread, unless serial calls
//                 are queued before it (then behind them, on the serial worker);
//   Serial        synchronous: in call order, one at a time, on the serial worker;
//   Async         on a worker thread of its own kind.
// The local agent service's commands, none of which waits behind another:
//   AgentRequest  one request to the service as it runs, sent from the GUI thread's event loop;
//                 it never starts the service (none answering is the connection error);
//   AgentStartThenRequest
//                 as AgentRequest, but a service that does not answer its probe is started
//                 first (on a worker of its own, since starting waits);
//   AgentWorker   a body that waits on the service or the agent home (and may start the
//                 service): on a worker of its own.
enum class CommandMode { AtOnce, Serial, Async, AgentRequest, AgentStartThenRequest, AgentWorker };

// A command body: reads its arguments from the call and answers once.
using CommandBody = std::function<Reply(const CommandCall& call, AppHost& host)>;

// A command that is one request to the local agent service, in two halves so that the
// dispatcher can send the request without holding a thread while it waits: `RequestPlanner`
// reads the arguments (no I/O) and gives the answer at once (an argument error) or the
// request; `answer` turns the request's outcome into the reply. The command's body runs the
// same two halves with a blocking request.
struct ServiceRequest {
    // Set from the command's mode (`AgentStartThenRequest`): probed (before the request, or
    // beside a read); one that fails is started.
    bool ensure_running = false;
    std::string method;
    Json params;
    std::uint64_t timeout_secs = 0;
    std::function<Reply(const Result<Json>&)> answer;
    // The method changes nothing in the service (a listing, a record, a slice of output), so the
    // request may go out beside the probe rather than after it.
    bool changes_nothing = false;
};
using RequestPlan = std::variant<Reply, ServiceRequest>;
using RequestPlanner = std::function<RequestPlan(const CommandCall& call)>;

struct CommandEntry {
    CommandMode mode;
    CommandBody body;
    RequestPlanner plan;  // set for commands that are one request to the agent service
};

// Each command once: its name, how it runs and its body, filled by each subsystem's
// `register_*_commands`. The dispatcher's table is this registry.
class CommandRegistry {
public:
    void add(std::string name, CommandMode mode, CommandBody body, RequestPlanner plan = {}) {
        entries_[std::move(name)] = CommandEntry{mode, std::move(body), std::move(plan)};
    }
    // The command with exactly this name (bytes compared, case matters); nullptr for any other.
    const CommandEntry* entry(std::string_view name) const {
        auto it = entries_.find(name);
        return it == entries_.end() ? nullptr : &it->second;
    }
    const CommandBody* find(std::string_view name) const {
        const CommandEntry* found = entry(name);
        return found ? &found->body : nullptr;
    }
    std::size_t size() const { return entries_.size(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& [name, entry] : entries_) out.push_back(name);
        return out;
    }

private:
    std::map<std::string, CommandEntry, std::less<>> entries_;
};

}  // namespace norvanta
