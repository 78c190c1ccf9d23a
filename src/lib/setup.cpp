/*
 * Prepares the built app: sets up logging, stores the shell state and adds a tray icon whose two
 * entries show the main window or quit. The menu and its handler are joined only by the item ids.
 * The order in setup_app matters: logging comes before the first message, and the state must be
 * managed before the locale that labels the menu is read from it.
 */
#include "lib/setup.h"

#include <QWebEngineView>
#include <QWidget>

#include "log/log.h"
#include "shell/locale.h"

namespace norvanta {

std::vector<framework::TrayItem> build_tray_menu(ShellLocale locale) {
    return {{std::string(kTrayShowId), std::string(tray_show_label(locale))},
            {std::string(kTrayQuitId), std::string(tray_quit_label(locale))}};
}

void handle_tray_menu_event(framework::App& app, const std::string& item_id) {
    if (item_id == kTrayQuitId) {
        log::info(log::kShellTarget, "user requested quit");
        app.exit(0);
    } else if (item_id == kTrayShowId) {
        // The view may be null; the app's own show and focus calls follow in either case.
        if (QWidget* window = app.webview("main")) restore_window(*window);
        app.show_window("main");
        app.focus_window("main");
    }
}

void restore_window(QWidget& window) {
    // Showing alone leaves a minimised window minimised; it comes back as it was (maximised
    // or not) and active.
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    // Showing a window that is already visible does not bring it to the front, hence the raise and
    // the request for focus.
    window.raise();
    window.activateWindow();
}

Status setup_app(framework::App& app) {
    log::install_from_env();
    log::info(log::kAppTarget, "澄序 Norvanta 启动中...");

    ShellLocale detected = system_shell_locale();
    app.manage(std::make_shared<AppState>(detected));
    AppState* state = app.state<AppState>();
    auto locale = current_shell_locale(*state);
    // A failure returned from here also leaves the start-up message handler in place, as
    // program_builder removes it only on success.
    if (!locale) return fail(locale.error());

    framework::TraySpec tray;
    tray.id = std::string(kTrayIconId);
    tray.items = build_tray_menu(*locale);
    tray.on_item = handle_tray_menu_event;
    tray.icon = app.context().default_window_icon;
    if (!tray.icon) log::warn(log::kShellTarget, "default app icon not found; tray will use the platform default icon");
    Status built = app.add_tray(std::move(tray));
    if (!built) return built;

    log::info(log::kAppTarget, "澄序 Norvanta 启动完成");
    return ok_status();
}

}  // namespace norvanta
