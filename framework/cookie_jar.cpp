#include "framework/cookie_jar.h"

#include <QHostAddress>
#include <QNetworkCookie>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <utility>

namespace norvanta::framework {

namespace {

// The store answers a listing of its cookies without saying when the listing ends, and lists
// nothing at all while it is empty. A cookie of the jar's own, on a host that never exists and
// kept for this run only, marks the end: once the store has it, a listing asked for after that
// holds it too, and holds every cookie the store read from disk before it.
const QByteArray kMarkerName = QByteArrayLiteral("norvanta-jar-loaded");
const QUrl kMarkerOrigin(QStringLiteral("https://cookie-jar.norvanta.invalid/"));

bool is_marker(const QNetworkCookie& cookie) {
    return cookie.name() == kMarkerName && cookie.domain().endsWith(QLatin1String("norvanta.invalid"));
}

QNetworkCookie marker() { return QNetworkCookie(kMarkerName, QByteArrayLiteral("1")); }

}  // namespace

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
    if (!store) {
        loaded_ = true;
        return;
    }
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) { cookie_added(cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& cookie) {
        if (!is_marker(cookie)) deleteCookie(cookie);
    });
    store->setCookie(marker(), kMarkerOrigin);
    store->loadAllCookies();
    QTimer::singleShot(kLoadWaitMs, this, [this] { finish_loading(); });
}

void SharedCookieJar::cookie_added(const QNetworkCookie& cookie) {
    if (!is_marker(cookie)) {
        insertCookie(cookie);
        return;
    }
    if (loaded_) return;
    // The first sight (the store took the marker, or a listing held it) is followed by a listing
    // of its own; the second sight ends the wait. A listing comes as one run of signals, so the
    // end is taken once the run is over and every cookie of it is in.
    if (++marker_seen_ == 1) {
        if (store_) store_->loadAllCookies();
        return;
    }
    QTimer::singleShot(0, this, [this] { finish_loading(); });
}

void SharedCookieJar::finish_loading() {
    if (loaded_) return;
    loaded_ = true;
    if (store_) store_->deleteCookie(marker(), kMarkerOrigin);
    for (auto& work : std::exchange(waiting_, {})) work();
}

void SharedCookieJar::when_loaded(std::function<void()> work) {
    if (loaded_) work();
    else waiting_.push_back(std::move(work));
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
