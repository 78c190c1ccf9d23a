#include "framework/cookie_jar.h"

#include <QNetworkCookie>
#include <QWebEngineCookieStore>

namespace norvanta::framework {

SharedCookieJar::SharedCookieJar(QWebEngineCookieStore* store, QObject* parent)
    : QNetworkCookieJar(parent), store_(store) {
    if (!store) return;
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) {
        insertCookie(cookie);
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& cookie) {
        deleteCookie(cookie);
    });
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
