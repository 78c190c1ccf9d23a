// The one stand-in for the running application in the native tests: its own state, events and
// tray menus recorded, the caller's thread taken for the GUI thread, and the commands of the
// subsystems a test registers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/command.h"
#include "state/app_state.h"

namespace norvanta::testing_support {

class FakeHost : public AppHost {
public:
    FakeHost() = default;
    // With the commands `register_commands` registers, for `call`.
    explicit FakeHost(const std::function<void(CommandRegistry&)>& register_commands) { register_commands(registry); }

    AppState& state() override { return app_state; }
    void emit(const std::string& event, const std::string& payload) override { events.emplace_back(event, payload); }
    void run_on_main_thread(const std::function<void()>& work) override { work(); }
    std::string executable_dir() override { return executable_folder; }
    std::optional<std::string> replace_tray_menu(const std::string& show, const std::string& quit) override {
        if (tray_error) return tray_error;
        menus.emplace_back(show, quit);
        return std::nullopt;
    }

    // Runs one registered command with these arguments, as the dispatcher would.
    Reply call(const std::string& name, const Json& args = Json::object()) {
        const CommandBody* body = registry.find(name);
        if (body == nullptr) return Reply::reject("Command " + name + " not found");
        return (*body)(CommandCall{name, args, false}, *this);
    }

    AppState app_state{ShellLocale::En};
    CommandRegistry registry;
    std::string executable_folder = "/tmp";
    std::vector<std::pair<std::string, std::string>> events;
    // When set, replacing the tray menu fails with this text.
    std::optional<std::string> tray_error;
    std::vector<std::pair<std::string, std::string>> menus;
};

}  // namespace norvanta::testing_support
