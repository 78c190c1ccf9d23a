/*
 * Turns SIGTERM, SIGINT and SIGHUP into an exit of the event loop with code 0.
 */
#include "lib/quit_signals.h"

#include <signal.h>

#include <string>

#include "lib/signal_events.h"
#include "log/log.h"

namespace norvanta {

namespace {

std::string signal_name(int number) {
    switch (number) {
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    // Covers SIGTERM, the only other signal installed below; one added there needs its own case.
    default: return "SIGTERM";
    }
}

}  // namespace

void quit_on_signals(framework::App& app) {
    static bool installed = false;
    if (installed) return;
    installed = handle_signals_in_loop({SIGTERM, SIGINT, SIGHUP}, [&app](int number) {
        // Asked before app.exit, itself a quit request, so the first signal is not logged as a
        // repeat.
        const bool quitting = framework::quit_requested();
        log::info(log::kShellTarget,
                  signal_name(number) + (quitting ? " received while quitting" : " received, quitting"));
        app.exit(0);
    });
}

}  // namespace norvanta
