// The exported sign-in functions: check the input, hand the session to the GUI thread
// and wait for its reply. One session runs at a time; a second call while one is open
// is refused with "err:failed" so that neither caller waits forever.
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "native/desktop_auth/auth_window.h"
#include "native/desktop_auth/session_rules.h"
#include "native/desktop_auth_bridge.h"
#include "native/gui/gui_thread.h"
#include "native/gui/gui_wait.h"
#include "native/text/utf8.h"

namespace {

char* desktop_auth_c_string(const std::string& text) {
    if (text.empty()) return nullptr;
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out == nullptr) return nullptr;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

std::string run_session(const char* start_url, const char* callback_scheme) {
    using namespace norvanta;
    if (start_url == nullptr || callback_scheme == nullptr) return "err:failed";
    std::string_view start(start_url), scheme(callback_scheme);
    if (start.empty() || scheme.empty() || !text::is_valid_utf8(start) || !text::is_valid_utf8(scheme))
        return "err:failed";
    if (!desktop_auth::is_allowed_start_url(start) || !desktop_auth::is_valid_callback_scheme(scheme))
        return "err:failed";
    // The session needs a display, and the GUI thread must stay free to run it.
    if (!gui::display_available() || gui::on_gui_thread()) return "err:failed";

    static std::atomic<bool> session_open{false};
    if (session_open.exchange(true)) return "err:failed";

    QUrl url(QString::fromUtf8(start.data(), static_cast<qsizetype>(start.size())), QUrl::StrictMode);
    std::string scheme_text(scheme);
    // The program's quit closes the window: the session ends as cancelled.
    std::optional<std::string> reply = gui::show_and_wait<std::string>(
        [url, scheme_text](std::function<void(std::string)> answer) {
            return desktop_auth::start_desktop_auth_session(url, scheme_text, std::move(answer));
        },
        "err:cancelled");
    std::string text = reply.value_or("err:failed");
    session_open.store(false);
    return text;
}

}  // namespace

extern "C" char* desktop_auth_macos_sign_in_with_apple(const char* start_url, const char* callback_scheme) {
    return desktop_auth_c_string(run_session(start_url, callback_scheme));
}

extern "C" void desktop_auth_macos_free_string(char* text) { std::free(text); }
