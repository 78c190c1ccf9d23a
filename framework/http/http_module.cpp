// The http module's commands: the page's fetch family, decoded here and carried out by the
// fetch machinery (http_fetch.h).
#include <optional>
#include <string>

#include "framework/http/http_fetch.h"
#include "framework/modules.h"
#include "framework/page_scripts.h"

namespace norvanta::framework {

namespace {

using HttpCommand = void (*)(const std::shared_ptr<FetchState>& state, const ModuleCall& call,
                             const ModuleResponder& respond);

// Checks only that `clientConfig` is there and is an object; its contents go on unread to
// `start_fetch`, which gives the answer from then on.
void fetch_command(const std::shared_ptr<FetchState>& state, const ModuleCall& call, const ModuleResponder& respond) {
    auto config = call.args.find("clientConfig");
    if (config == call.args.end() || !config->is_object()) {
        respond(Reply::reject(
            "invalid args `clientConfig` for command `fetch`: command fetch missing required key clientConfig"));
        return;
    }
    start_fetch(state, call, *config, respond);
}

// The call's request id; without one the call is answered with the argument error.
std::optional<std::int64_t> required_rid(const ModuleCall& call, const ModuleResponder& respond) {
    auto it = call.args.find("rid");
    // The type is tested before the conversion: a `rid` of 7 passes, while "7" or 7.5 falls
    // through to the same rejection as an absent key.
    if (it != call.args.end() && it->is_number_integer()) return it->get<std::int64_t>();
    const std::string& c = call.command;
    respond(Reply::reject("invalid args `rid` for command `" + c + "`: command " + c + " missing required key rid"));
    // An empty result means the call has already been answered, so the caller must return without
    // using `respond` again.
    return std::nullopt;
}

void fetch_cancel_command(const std::shared_ptr<FetchState>& state, const ModuleCall& call,
                          const ModuleResponder& respond) {
    auto rid = required_rid(call, respond);
    if (!rid) return;
    // `cancel_fetch` reports nothing back, so the call resolves with null whether or not the id
    // was known.
    cancel_fetch(state, *rid);
    respond(Reply::resolve(Json(nullptr)));
}

void fetch_send_command(const std::shared_ptr<FetchState>& state, const ModuleCall& call,
                        const ModuleResponder& respond) {
    // No reply is made here: `await_head` takes the responder, as the head may not have arrived
    // yet.
    if (auto rid = required_rid(call, respond)) await_head(state, *rid, respond);
}

void fetch_body_ready_command(const std::shared_ptr<FetchState>& state, const ModuleCall& call,
                              const ModuleResponder& respond) {
    if (auto rid = required_rid(call, respond)) body_ready(state, *rid, respond);
}

// The module's commands by name.
constexpr std::pair<std::string_view, HttpCommand> kHttpCommands[] = {
    {"fetch", fetch_command},
    {"fetch_send", fetch_send_command},
    {"fetch_body_ready", fetch_body_ready_command},
    {"fetch_cancel", fetch_cancel_command},
    {"fetch_cancel_body", fetch_cancel_command},
};

}  // namespace

Module http_module() {
    // Both lambdas below capture this one pointer, so commands act on the same state that `start`
    // ties to the app, and it lives as long as either lambda does.
    auto state = make_fetch_state();
    Module m{"http"};
    m.page_script = module_page_script("http");
    m.start = [state](App& app) {
        start_fetches(state, app);
        return true;
    };
    m.invoke = [state](const ModuleCall& call, ModuleResponder respond) {
        // Runs ahead of the lookup, so even a call with an unknown command lets go of requests
        // whose document is gone.
        sweep_gone(state);
        HttpCommand body = module_command(kHttpCommands, call.command);
        // False means the name isn't in the table and `respond` was not used; true covers rejected
        // calls too.
        if (!body) return false;
        body(state, call, respond);
        return true;
    };
    return m;
}

}  // namespace norvanta::framework
