// Starting work on a thread pool once the program runs: the system may refuse the thread the
// pool needs, and the toolkit only warns about it (the work then never runs). Such a refusal
// fails the one piece of work instead.
#pragma once

#include <QThreadPool>
#include <functional>

#include "core/result.h"

namespace norvanta {

// Replaces the start-up message handler once the program runs: messages go on to the handler
// before it, and a refused thread is noted for `start_on_pool`.
void install_running_message_handler();

// Starts `work` on `pool`. Fails with the toolkit's message when the system refused the thread
// the pool needed: `work` will not run, and the pool counts a thread that never ends, so it must
// not be used again (nor waited for).
Status start_on_pool(QThreadPool& pool, std::function<void()> work);

}  // namespace norvanta
