#include "plugins/calendar-mirror/lib.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "plugins/calendar-mirror/access_requests.h"
#include "plugins/common/error.h"
#include "plugins/common/module_runner.h"

namespace norvanta {
namespace {

// The module's state: registered by setup; every command looks it up first.
struct CalendarMirror {
    explicit CalendarMirror(calendar_mirror::CalendarBridge b) : bridge(std::move(b)) {}
    calendar_mirror::CalendarBridge bridge;
    std::atomic<bool> registered{false};
    plugins::ModuleRunner runner;
    calendar_mirror::AccessRequests access_requests;
};

}  // namespace

framework::Module calendar_mirror_module() { return calendar_mirror_module(calendar_mirror::native_calendar_bridge()); }

framework::Module calendar_mirror_module(calendar_mirror::CalendarBridge bridge) {
    auto state = std::make_shared<CalendarMirror>(std::move(bridge));
    framework::Module module;
    module.name = "calendar-mirror";
    module.setup = [state] { state->registered.store(true); };
    module.start = [state](framework::App& app) { return state->runner.attach(app); };
    module.invoke = [state](const framework::ModuleCall& call, framework::ModuleResponder respond) {
        if (!calendar_mirror::is_calendar_mirror_command(call.command)) return false;
        // The bridge blocks (a permission request until the user answers): bodies run on
        // workers, never on the GUI thread.
        auto body = [state, call] {
            if (!state->registered.load()) {
                std::fprintf(stderr, "calendar-mirror: command called before the module was set up\n");
                std::abort();
            }
            try {
                return calendar_mirror::run_calendar_mirror_command(state->bridge, call);
            } catch (const std::bad_alloc&) {
                return plugins::reject_with_error(
                    plugins::plugin_error("failed", "Not enough memory for the calendar command"));
            }
        };
        if (call.command == "request_permission") {
            // One consent prompt answers every request made while it is open.
            state->access_requests.request(state->runner, body, respond);
        } else if (call.command == "sync_snapshot") {
            // Syncs of the one managed calendar take turns: a burst of them holds one thread
            // and the memory of one sync, not one of each per sync.
            state->runner.run_in_order([body, respond] { respond(body()); }, respond);
        } else {
            state->runner.run([body, respond] { respond(body()); }, respond);
        }
        return true;
    };
    return module;
}

}  // namespace norvanta
