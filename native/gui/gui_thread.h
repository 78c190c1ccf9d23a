// Reaching the GUI thread from a worker thread of the native bridges.
#pragma once

#include <functional>

namespace norvanta::gui {

// Whether a widget application runs on a real display (not the offscreen or minimal
// platform), so that windows can be shown.
bool display_available();

// Whether the calling thread is the GUI thread.
bool on_gui_thread();

// Queues `work` on the GUI thread's event loop and returns at once. False when there is
// no application to run it.
bool post_to_gui_thread(std::function<void()> work);

}  // namespace norvanta::gui
