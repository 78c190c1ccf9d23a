#include "lib/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "log/log.h"

namespace norvanta {

namespace {

int g_signal_pipe[2] = {-1, -1};

// Only hands the signal to the event loop: nothing else may run inside a signal handler.
void on_signal(int number) {
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

std::string signal_name(int number) {
    switch (number) {
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "SIGTERM";
    }
}

}  // namespace

void quit_on_signals(framework::App& app) {
    if (g_signal_pipe[0] >= 0 || ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&app] {
        char byte = 0;
        while (::read(g_signal_pipe[0], &byte, 1) == 1) {
            const bool quitting = framework::quit_requested();
            log::info(log::kShellTarget,
                      signal_name(byte) + (quitting ? " received while quitting" : " received, quitting"));
            app.exit(0);
        }
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
}

}  // namespace norvanta
