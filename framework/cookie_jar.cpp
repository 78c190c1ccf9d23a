/*
 * Keeps a Qt network cookie jar in step with the web engine's cookie store. The jar starts with
 * the persistent cookies read from the engine's database file, then follows the store's added and
 * removed signals, while cookies set through the jar are passed on to the store. Lookups also give
 * Secure cookies to plain http addresses on the loopback host.
 */
#include "framework/cookie_jar.h"

#include <QHostAddress>
#include <QNetworkCookie>
#include <QDateTime>
#include <QWebEngineCookieStore>
#include <sqlite3.h>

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
    // Only the lookup uses this copy; the request itself keeps its http address.
    secure.setScheme(QStringLiteral("https"));
    return QNetworkCookieJar::cookiesForUrl(secure);
}

QList<QNetworkCookie> stored_cookies(const QString& file) {
    QList<QNetworkCookie> cookies;
    sqlite3* db = nullptr;
    // Opened read-only, so a missing file is an error and is not created. SQLite can hand back a
    // handle even when opening fails, which is why it is closed on that path too.
    if (file.isEmpty() || sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                          nullptr) != SQLITE_OK) {
        if (db) sqlite3_close(db);
        return cookies;
    }
    // Waits up to a second for a lock held by another connection before a read gives up.
    sqlite3_busy_timeout(db, 1000);
    sqlite3_stmt* row = nullptr;
    const char* query =
        "SELECT host_key, name, value, path, expires_utc, is_secure, is_httponly FROM cookies "
        "WHERE is_persistent = 1 AND value != ''";
    if (sqlite3_prepare_v2(db, query, -1, &row, nullptr) == SQLITE_OK) {
        // The engine counts expiry in microseconds since 1601-01-01 (UTC).
        constexpr qint64 kEpochFrom1601Ms = 11644473600000;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        auto text = [&](int column) {
            // Copies the bytes, because SQLite's pointer is valid only until the next step or
            // finalize.
            return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                              sqlite3_column_bytes(row, column));
        };
        while (sqlite3_step(row) == SQLITE_ROW) {
            // Microseconds become milliseconds, then move to the 1970 epoch:
            // 11,644,473,601,000,000 gives 1,000, one second after its start.
            const qint64 expires = sqlite3_column_int64(row, 4) / 1000 - kEpochFrom1601Ms;
            if (expires <= now) continue;
            QNetworkCookie cookie(text(1), text(2));
            cookie.setDomain(QString::fromUtf8(text(0)));
            cookie.setPath(QString::fromUtf8(text(3)));
            cookie.setExpirationDate(QDateTime::fromMSecsSinceEpoch(expires, Qt::UTC));
            cookie.setSecure(sqlite3_column_int(row, 5) != 0);
            cookie.setHttpOnly(sqlite3_column_int(row, 6) != 0);
            cookies.push_back(cookie);
        }
    }
    // Does nothing on a null statement, so a failed prepare can come through here as well.
    sqlite3_finalize(row);
    sqlite3_close(db);
    return cookies;
}

SharedCookieJar::SharedCookieJar(QWebEngineCookieStore* store, QObject* parent, const QString& cookie_file)
    : QNetworkCookieJar(parent), store_(store) {
    // Loaded before the signals are connected, so what the store reports afterwards replaces a
    // cookie of the same name, domain and path.
    for (const QNetworkCookie& cookie : stored_cookies(cookie_file)) insertCookie(cookie);
    if (!store) return;
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) { insertCookie(cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) { deleteCookie(cookie); });
    // Comes after both connections, since the loaded cookies are reported through cookieAdded.
    store->loadAllCookies();
}

bool SharedCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) {
    bool added = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    if (store_) {
        for (const QNetworkCookie& cookie : cookies) {
            QNetworkCookie normalized = cookie;
            // Fills in a missing domain and path from the URL, which validateCookie needs. The
            // store gets the cookie as it was received, together with the URL.
            normalized.normalize(url);
            if (validateCookie(normalized, url)) store_->setCookie(cookie, url);
        }
    }
    return added;
}

}  // namespace norvanta::framework
