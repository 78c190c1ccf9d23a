#include "plugins/calendar-mirror/lib.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "plugins/calendar-mirror/commands.h"

namespace norvanta {
namespace {

// The module's state: registered by setup; every command looks it up first.
struct CalendarMirror {
    std::atomic<bool> registered{false};
};

}  // namespace

framework::Module calendar_mirror_module() {
    auto state = std::make_shared<CalendarMirror>();
    framework::Module module;
    module.name = "calendar-mirror";
    module.setup = [state] { state->registered.store(true); };
    module.invoke = [state](const framework::ModuleCall& call, framework::ModuleResponder respond) {
        if (!calendar_mirror::is_calendar_mirror_command(call.command)) return false;
        // Each command runs on a worker thread of its own: the bridge blocks (a
        // permission request until the user answers) and must never run on the GUI thread.
        std::thread([state, call, respond = std::move(respond)] {
            if (!state->registered.load()) {
                std::fprintf(stderr, "calendar-mirror: command called before the module was set up\n");
                std::abort();
            }
            respond(calendar_mirror::run_calendar_mirror_command(calendar_mirror::native_calendar_bridge(), call));
        }).detach();
        return true;
    };
    return module;
}

}  // namespace norvanta
