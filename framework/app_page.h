// The page of an app window: its main frame stays on the app's own pages, and it opens no other
// window. A navigation of the main frame elsewhere (a link, a form, a script, a redirect) and a
// new window the page asks for on a person's action (`window.open`, a link with a target) are
// handed to the system the way the opener module opens links (http, https, mailto and tel only;
// anything else is refused), and the page stays; a page of the app asked for in a new window shows
// in this one. Whatever way the page leaves, it opens one outside address per action of the person
// in the window at most, and none without one (see window_input.h); the engine's own rule for new
// windows (one per user gesture) applies as well.
// A document of ours starts a new generation of the bridge when it names itself; a page that is
// not ours does when its address shows in the window.
// When the page's render process ends, the window loads the address again in a new page (see
// `set_renew`); a page that keeps ending it gets a plain error page (see render_restarts.h). A page
// of the app that still comes back without its page API would show an app that cannot reach
// anything; the window shows the error page instead.
#pragma once

#include <QPointer>
#include <QWebEnginePage>
#include <functional>

#include "framework/bridge.h"
#include "framework/render_restarts.h"
#include "framework/window_input.h"

namespace norvanta::framework {

// Hands an address the window does not show to the system's opener; false when it is refused.
bool open_outside(const QUrl& url);

class AppPage : public QWebEnginePage {
public:
    AppPage(QWebEngineProfile* profile, QObject* parent);
    void set_bridge(PageBridge* bridge) { bridge_ = bridge; }
    PageBridge* bridge() const { return bridge_; }
    // The person's input to the window that shows this page.
    void set_input(WindowInput* input) { input_ = input; }
    WindowInput* input() const { return input_; }
    // What replaces this page in its window after its render process ended: a new page that
    // continues from this one and loads the address. Without it, this page loads it again itself.
    using Renew = std::function<void(AppPage& old, const QUrl& url)>;
    void set_renew(Renew renew) { renew_ = std::move(renew); }
    // Takes over the ends of `old`'s render processes, so the bound holds across pages.
    void continue_from(const AppPage& old) { render_ends_ = old.render_ends_; }
    void load_after_restart(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;

private:
    void render_process_ended(RenderProcessTerminationStatus status, int exit_code);
    void show_render_error_page();
    void check_page_after_restart();
    // Hands an address outside the app to the system when an action of the person allows it.
    void leave_for(const QUrl& url);

    QPointer<PageBridge> bridge_;
    QPointer<WindowInput> input_;
    Renew renew_;
    RenderEnds render_ends_;
    bool showing_error_page_ = false;
    bool restarting_ = false;  // a load after the renderer ended has not finished yet
};

}  // namespace norvanta::framework
