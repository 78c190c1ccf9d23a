// The sign-in session on Linux: a modal window with a web view of its own (its own
// persistent profile, no page bridge) that ends when a navigation reaches the callback
// scheme ("ok:" + the URL) or when the user closes it ("err:cancelled").
#pragma once

#include <functional>
#include <string>

class QUrl;

namespace norvanta::desktop_auth {

// Opens the session window for the start URL; `done` is called once, on the GUI
// thread, with the reply text. Must run on the GUI thread. Returns what closes the window
// (as the user does: the session ends as cancelled).
std::function<void()> start_desktop_auth_session(const QUrl& start_url, const std::string& callback_scheme,
                                                 std::function<void(std::string)> done);

}  // namespace norvanta::desktop_auth
