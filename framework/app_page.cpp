#include "framework/app_page.h"

#include <QDesktopServices>
#include <QMetaObject>
#include <QWebEngineNewWindowRequest>

#include "framework/access.h"
#include "framework/modules.h"

namespace norvanta::framework {

bool open_outside(const QUrl& url) {
    if (!opener_url_allowed(url.toString(QUrl::FullyEncoded).toStdString())) return false;
    QDesktopServices::openUrl(url);
    return true;
}

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // A renderer that ended took its document with it.
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (bridge_) bridge_->new_document();
    });
    // A page that is not ours never names itself: its address in the window is its start, and
    // nothing of an earlier document may reach it from then on.
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (!bridge_) return;
        if (!follows_in_window(url.scheme().toLower().toStdString(), url.host().toStdString(), url.port(), false))
            bridge_->new_document();
    });
    // No second window opens: a page of the app asked for in a new window shows in this one,
    // any other address goes to the system (or nowhere).
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        const QUrl url = request.requestedUrl();
        if (follows_in_window(url.scheme().toLower().toStdString(), url.host().toStdString(), url.port(), false))
            QMetaObject::invokeMethod(
                this, [this, url] { load(url); }, Qt::QueuedConnection);
        else open_outside(url);
    });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
    if (!is_main_frame) return true;
    if (!follows_in_window(url.scheme().toLower().toStdString(), url.host().toStdString(), url.port(),
                           type == NavigationTypeTyped)) {
        open_outside(url);
        return false;
    }
    return true;
}

}  // namespace norvanta::framework
