#pragma once

#include "framework/app.h"

namespace norvanta {

// In a development build only: SIGUSR1 hides the main window and discards its page, as the web
// engine may discard a hidden page to free its memory (the page then answers nothing until it is
// shown again, when it is loaded afresh). The in-window tests end the program in that state; a
// release build installs nothing.
void discard_page_on_signal(framework::App& app);

}  // namespace norvanta
