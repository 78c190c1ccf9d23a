/*
 * Carries what command bodies ask of the application over to the framework's App, which it holds
 * by reference and does not own.
 */
#include "lib/app_host.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "state/app_state.h"

namespace norvanta {

AppState& FrameworkAppHost::state() {
    AppState* state = app_.state<AppState>();
    if (!state) {
        // The setup hook registers the state before the page can call anything.
        std::fprintf(stderr, "state not managed: AppState\n");
        // The return type is a reference, so there is no way to report a missing state to the
        // caller.
        std::abort();
    }
    return *state;
}

void FrameworkAppHost::emit(const std::string& event, const std::string& payload_json) {
    app_.emit(event, payload_json);
}

void FrameworkAppHost::run_on_main_thread(const std::function<void()>& work) { app_.run_on_main_thread(work); }

std::string FrameworkAppHost::executable_dir() { return QCoreApplication::applicationDirPath().toStdString(); }

std::optional<std::string> FrameworkAppHost::replace_tray_menu(const std::string& show_label,
                                                               const std::string& quit_label) {
    // Set inside the work by reference and read right after the call, so this relies on
    // run_on_main_thread returning only once the work has run. An empty result means the menu was
    // replaced.
    std::optional<std::string> error;
    app_.run_on_main_thread([&] {
        if (!app_.has_tray("main")) {
            error = "shell_tray_not_found";
            return;
        }
        Status status = app_.set_tray_menu("main", {{"show", show_label}, {"quit", quit_label}});
        if (!status) error = "shell_tray_menu_update_failed:" + status.error();
    });
    return error;
}

}  // namespace norvanta
