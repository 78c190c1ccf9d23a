#include "framework/cookie_jar.h"

#include <QHostAddress>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>

namespace norvanta::framework {

bool is_loopback_host(const QString& host) {
    const QString name = host.toLower();
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost"))) return true;
    QHostAddress address;
    return address.setAddress(name) && address.isLoopback();
}

bool sends_secure_cookies(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && is_loopback_host(url.host()));
}

QList<QNetworkCookie> SharedCookieJar::cookiesForUrl(const QUrl& url) const {
    if (url.scheme().toLower() != QLatin1String("http") || !sends_secure_cookies(url))
        return QNetworkCookieJar::cookiesForUrl(url);
    // The base jar sends Secure cookies over https only; the same address over https matches the
    // same cookies by host and path, Secure ones included.
    QUrl secure = url;
    secure.setScheme(QStringLiteral("https"));
    return QNetworkCookieJar::cookiesForUrl(secure);
}

SharedCookieJar::SharedCookieJar(QWebEngineCookieStore* store, QObject* parent)
    : QNetworkCookieJar(parent), store_(store) {
    if (!store) return;
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) { insertCookie(cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) { deleteCookie(cookie); });
    store->loadAllCookies();
}

bool SharedCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) {
    bool added = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    if (store_) {
        for (const QNetworkCookie& cookie : cookies) {
            QNetworkCookie normalized = cookie;
            normalized.normalize(url);
            if (validateCookie(normalized, url)) store_->setCookie(cookie, url);
        }
    }
    return added;
}

}  // namespace norvanta::framework
