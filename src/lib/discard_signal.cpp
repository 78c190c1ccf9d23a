/*
 * Lets a development build drop the main window's page on SIGUSR1, by hiding the view and then
 * asking Qt WebEngine for the discarded state.
 */
#include "lib/discard_signal.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <signal.h>

#include "config/app_config.h"
#include "lib/signal_events.h"
#include "log/log.h"

namespace norvanta {

void discard_page_on_signal(framework::App& app) {
    static bool installed = false;
    if (installed || !config::dev_build()) return;
    // The handler keeps a reference to `app`, which must outlive it. When installation reports
    // false, a later call tries again.
    installed = handle_signals_in_loop({SIGUSR1}, [&app](int) {
        QWebEngineView* view = app.webview("main");
        if (!view || !view->page()) return;
        // The engine discards only a page that is not shown.
        view->hide();
        view->page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
        // setLifecycleState returns nothing and the engine may refuse the change, so the state is
        // read back.
        const bool discarded = view->page()->lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
        log::info(log::kShellTarget, discarded ? "SIGUSR1 received: the main window's page is discarded"
                                               : "SIGUSR1 received: the main window's page could not be discarded");
    });
}

}  // namespace norvanta
