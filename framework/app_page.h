// The page of an app window: its main frame stays on the app's own pages. A navigation of the
// main frame elsewhere (a link, a form, a script, a redirect) is handed to the system the way
// the opener module opens links (http, https, mailto and tel only) and the page stays. Each
// document the page follows starts a new generation of its bridge.
#pragma once

#include <QPointer>
#include <QWebEnginePage>

#include "framework/bridge.h"

namespace norvanta::framework {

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
