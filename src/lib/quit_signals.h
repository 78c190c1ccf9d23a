#pragma once

#include "framework/app.h"

namespace norvanta {

// Ends the program on SIGTERM and SIGINT (a session that ends, Ctrl-C) the way the tray's
// "quit" does: the event loop stops with exit code 0, then the windows and the web profile are
// closed and written out. A second signal (either one) while that runs ends the process at once.
void quit_on_signals(framework::App& app);

}  // namespace norvanta
