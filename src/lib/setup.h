// The setup hook and the tray menu handler.
#pragma once

#include <string>

class QWidget;

#include "core/result.h"
#include "framework/app.h"
#include "state/app_state.h"

namespace norvanta {

// Runs once when the event loop is ready, after the window "main" exists: logger, start-up
// line, shell language, AppState, tray "main", completion line.
Status setup_app(framework::App& app);

// The two tray items for a language.
std::vector<framework::TrayItem> build_tray_menu(ShellLocale locale);

// Tray menu clicks: "quit" logs and exits 0; "show" restores, shows and focuses "main"; others
// nothing.
void handle_tray_menu_event(framework::App& app, const std::string& item_id);

// Brings a window back for the user: no longer minimised (maximised if it was), shown, raised
// and active (GUI thread).
void restore_window(QWidget& window);

}  // namespace norvanta
