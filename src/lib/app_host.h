// What command bodies reach of the running application, on the framework.
#pragma once

#include "core/command.h"
#include "framework/app.h"

namespace norvanta {

class FrameworkAppHost : public AppHost {
public:
    explicit FrameworkAppHost(framework::App& app) : app_(app) {}
    AppState& state() override;
    void emit(const std::string& event, const std::string& payload_json) override;
    void run_on_main_thread(const std::function<void()>& work) override;
    std::string executable_dir() override;
    std::optional<std::string> replace_tray_menu(const std::string& show_label, const std::string& quit_label) override;

private:
    framework::App& app_;
};

}  // namespace norvanta
