#include "plugins/calendar-mirror/lib.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "plugins/calendar-mirror/commands.h"
#include "plugins/common/module_runner.h"

namespace norvanta {
namespace {

// The module's state: registered by setup; every command looks it up first.
struct CalendarMirror {
    std::atomic<bool> registered{false};
    plugins::ModuleRunner runner;
};

}  // namespace

framework::Module calendar_mirror_module() {
    auto state = std::make_shared<CalendarMirror>();
    framework::Module module;
    module.name = "calendar-mirror";
    module.setup = [state] { state->registered.store(true); };
    module.start = [state](framework::App& app) { return state->runner.attach(app); };
    module.invoke = [state](const framework::ModuleCall& call, framework::ModuleResponder respond) {
        if (!calendar_mirror::is_calendar_mirror_command(call.command)) return false;
        // The bridge blocks (a permission request until the user answers): the body runs on
        // the application's pool, never on the GUI thread.
        state->runner.run(
            [state, call, respond] {
                if (!state->registered.load()) {
                    std::fprintf(stderr, "calendar-mirror: command called before the module was set up\n");
                    std::abort();
                }
                respond(calendar_mirror::run_calendar_mirror_command(calendar_mirror::native_calendar_bridge(), call));
            },
            respond);
        return true;
    };
    return module;
}

}  // namespace norvanta
