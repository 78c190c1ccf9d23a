// A stand-in for the running application: state, recorded events, and the "GUI
// thread" being the caller's.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "agent/desktop/commands.h"
#include "core/command.h"
#include "state/app_state.h"

namespace norvanta::testing_support {

// Runs commands without the real program: call looks up the handler by name and passes it this
// host, and whatever the handler emits is kept in events, in order, for the test to inspect.
class FakeHost : public AppHost {
public:
    FakeHost() { register_desktop_commands(registry); }

    AppState& state() override { return app_state; }
    void emit(const std::string& event, const std::string& payload) override { events.emplace_back(event, payload); }
    // Runs the work before returning, so its effects are already visible when call hands back the
    // reply.
    void run_on_main_thread(const std::function<void()>& work) override { work(); }
    std::string executable_dir() override { return "/tmp"; }
    std::optional<std::string> replace_tray_menu(const std::string&, const std::string&) override {
        return std::nullopt;
    }

    Reply call(const std::string& name, const Json& args) {
        const CommandBody* body = registry.find(name);
        // A misspelt command name gives a rejected reply, not a null dereference.
        if (body == nullptr) return Reply::reject("Command " + name + " not found");
        return (*body)(CommandCall{name, args, false}, *this);
    }

    // The locale is fixed, so the state does not depend on the machine's language.
    AppState app_state{ShellLocale::En};
    CommandRegistry registry;
    std::vector<std::pair<std::string, std::string>> events;
};

}  // namespace norvanta::testing_support
