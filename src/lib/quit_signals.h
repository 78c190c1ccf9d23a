#pragma once

#include "framework/app.h"

namespace norvanta {

// Ends the program on SIGTERM and SIGINT (a session that ends, Ctrl-C) the way the tray's
// "quit" does: the event loop stops with exit code 0, then the windows and the web profile are
// closed and written out. A signal after any quit request (a signal of either kind, the tray's
// "quit") ends the process at once.
void quit_on_signals(framework::App& app);

}  // namespace norvanta
