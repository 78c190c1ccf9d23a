#pragma once

#include "framework/app.h"

namespace norvanta {

// Ends the program on SIGTERM, SIGINT and SIGHUP (a session or a service manager that ends, Ctrl-C,
// a terminal that closes) the way the tray's "quit" does: the event loop stops with exit code 0,
// the wind-down saves what waits, then the windows and the web profile are closed and written out.
// A signal after any quit request (a signal of any of these kinds, the tray's "quit", a window
// closed) waits for that wind-down like the first.
void quit_on_signals(framework::App& app);

}  // namespace norvanta
