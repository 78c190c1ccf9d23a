#include "framework/app_page.h"

#include <QDesktopServices>

#include "framework/access.h"
#include "framework/modules.h"

namespace norvanta::framework {

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // A renderer that ended took its document with it.
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (bridge_) bridge_->new_document();
    });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
    if (!is_main_frame) return true;
    if (!follows_in_window(url.scheme().toLower().toStdString(), url.host().toStdString(), url.port(),
                           type == NavigationTypeTyped)) {
        const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
        if (opener_url_allowed(text)) QDesktopServices::openUrl(url);
        return false;
    }
    if (bridge_) bridge_->new_document();
    return true;
}

}  // namespace norvanta::framework
