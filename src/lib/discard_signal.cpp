#include "lib/discard_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "config/app_config.h"
#include "log/log.h"

namespace norvanta {

namespace {

int g_discard_pipe[2] = {-1, -1};

// Only hands the signal to the event loop: nothing else may run inside a signal handler.
void on_signal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(g_discard_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void discard_page_on_signal(framework::App& app) {
    if (!config::dev_build()) return;
    if (g_discard_pipe[0] >= 0 || ::pipe2(g_discard_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_discard_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&app] {
        char byte = 0;
        while (::read(g_discard_pipe[0], &byte, 1) == 1) {}
        QWebEngineView* view = app.webview("main");
        if (!view || !view->page()) return;
        // The engine discards only a page that is not shown.
        view->hide();
        view->page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
        const bool discarded = view->page()->lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
        log::info(log::kShellTarget, discarded ? "SIGUSR1 received: the main window's page is discarded"
                                               : "SIGUSR1 received: the main window's page could not be discarded");
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
}

}  // namespace norvanta
