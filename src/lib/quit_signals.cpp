#include "lib/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "log/log.h"

namespace norvanta {

namespace {

int g_signal_pipe[2] = {-1, -1};
std::atomic<bool> g_quit_asked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");

// Only hands the first quit request to the event loop: nothing else may run inside a signal
// handler. A signal after any quit request (an earlier signal of either kind, the tray's "quit")
// ends the process at once by its default effect.
void on_signal(int number) {
    if (g_quit_asked.exchange(true) || framework::quit_requested()) {
        ::signal(number, SIG_DFL);
        ::raise(number);  // delivered as the handler returns
        return;
    }
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void quit_on_signals(framework::App& app) {
    if (g_signal_pipe[0] >= 0 || ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&app, notifier] {
        char byte = 0;
        if (::read(g_signal_pipe[0], &byte, 1) != 1) return;
        notifier->setEnabled(false);
        log::info(log::kShellTarget, std::string(byte == SIGINT ? "SIGINT" : "SIGTERM") + " received, quitting");
        app.exit(0);
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace norvanta
