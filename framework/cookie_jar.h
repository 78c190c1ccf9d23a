// The http module's cookie jar, kept equal to the web view's cookie store in both
// directions, so requests of the page and of the module carry one session. The web view's
// store keeps the cookies on disk.
#pragma once

#include <QNetworkCookieJar>
#include <QPointer>

class QWebEngineCookieStore;

namespace norvanta::framework {

class SharedCookieJar : public QNetworkCookieJar {
public:
    SharedCookieJar(QWebEngineCookieStore* store, QObject* parent = nullptr);
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;

private:
    QPointer<QWebEngineCookieStore> store_;
};

}  // namespace norvanta::framework
