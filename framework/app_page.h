// The page of an app window: its main frame stays on the app's own pages, and it opens no other
// window. A navigation of the main frame elsewhere (a link, a form, a script, a redirect) and a
// new window the page asks for (`window.open`, a link with a target) are handed to the system
// the way the opener module opens links (http, https, mailto and tel only; anything else is
// refused), and the page stays; a page of the app asked for in a new window shows in this one.
// A document of ours starts a new generation of the bridge when it names itself; a page that is
// not ours does when its address shows in the window.
#pragma once

#include <QPointer>
#include <QWebEnginePage>

#include "framework/bridge.h"

namespace norvanta::framework {

// Hands an address the window does not show to the system's opener; false when it is refused.
bool open_outside(const QUrl& url);

class AppPage : public QWebEnginePage {
public:
    AppPage(QWebEngineProfile* profile, QObject* parent);
    void set_bridge(PageBridge* bridge) { bridge_ = bridge; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;

private:
    QPointer<PageBridge> bridge_;
};

}  // namespace norvanta::framework
