// The http module's cookie jar, kept equal to the web view's cookie store in both
// directions, so requests of the page and of the module carry one session. The web view's
// store keeps the cookies on disk.
#pragma once

#include <QHash>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QUrl>
#include <cstddef>

#include "core/result.h"

class QWebEngineCookieStore;

namespace norvanta::framework {

// True for 127.0.0.0/8, ::1, "localhost" and names under ".localhost".
bool is_loopback_host(const QString& host);

// True when requests to the URL carry `Secure` cookies: https, and (as in browsers) http to a
// loopback host: 127.0.0.0/8, ::1, "localhost" and names under ".localhost".
bool sends_secure_cookies(const QUrl& url);

// True when names under `domain` are registered by the public ("com", "co.uk").
bool is_public_suffix(std::string_view domain);

// The bounds on reading the cookie file: its size (the engine's own file stays far below it),
// the rows looked at, and the cookies taken: as many as the engine keeps, for one site (see
// `cookie_site` in cookie_rules.h) and in all.
inline constexpr qint64 kMaxCookieFileBytes = qint64(32) << 20;
inline constexpr int kMaxCookieRowsRead = 20000;
inline constexpr int kMaxStoredCookiesPerSite = 180;
inline constexpr int kMaxStoredCookies = 3300;

// The bytes of the cookie file, read without waiting on anything: none for a missing file; a
// failure for anything but a regular file this user owns (a symbolic link is not followed), for
// a file that cannot be read and for one larger than `kMaxCookieFileBytes`.
Result<QByteArray> cookie_file_bytes(const QString& file);

// The persistent cookies the web view's profile kept in its cookie file (`file`, the engine's
// SQLite cookie table), leaving out those that expired and rows the engine would not take
// from a server (see cookie_rules.h); none when the file is missing or cannot be used. What is
// left out, and why, is logged.
QList<QNetworkCookie> stored_cookies(const QString& file);

// Whether the cookie file holds what the jar knows of it: every cookie of `kept` (the cookies the
// engine keeps on disk, see `kept_on_disk`) with its value, and none of `removed` (cookies taken out
// of the jar in this run), by name, domain and path. Once it does, the engine has written every
// change of those cookies; rows the jar never took (left out at reading) do not count. Read
// without logging; a file that cannot be read holds none.
bool cookie_file_holds(const QString& file, const QList<QNetworkCookie>& kept, const QList<QNetworkCookie>& removed);

// The cookies of `cookies` the engine keeps in its cookie file: those with an expiry still ahead
// and a value.
QList<QNetworkCookie> kept_on_disk(const QList<QNetworkCookie>& cookies);

// The cookies an answer of `url` may set, as the engine's store takes them (`refuse_received_cookie`
// in cookie_rules.h); the others are refused (and logged).
QList<QNetworkCookie> cookies_the_engine_takes(const QList<QNetworkCookie>& cookies, const QUrl& url);

// As many cookies of one site as the engine keeps, and as many as it keeps once it went past
// that: the oldest go first, those without Secure before those with it.
inline constexpr int kMaxCookiesPerSite = 180;
inline constexpr int kCookiesPerSiteAfterPurge = 150;

class SharedCookieJar : public QNetworkCookieJar {
public:
    // `cookie_file`: the profile's cookie file, read at once, so that the first request of a
    // launch carries the stored session (the store lists none of the cookies it read from disk).
    SharedCookieJar(QWebEngineCookieStore* store, QObject* parent = nullptr, const QString& cookie_file = {});
    // Takes the answer's cookies the engine's store takes (`cookies_the_engine_takes`), and keeps
    // each site within the engine's bound at once.
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
    // The cookies for the URL, `Secure` ones included wherever `sends_secure_cookies` holds.
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;
    // Every cookie of the jar.
    QList<QNetworkCookie> all() const { return allCookies(); }
    // The cookies taken out of the jar in this run and not set again (name, domain and path).
    QList<QNetworkCookie> removed() const { return removed_.values(); }

protected:
    bool insertCookie(const QNetworkCookie& cookie) override;
    bool deleteCookie(const QNetworkCookie& cookie) override;

private:
    // Lets go of the oldest cookies of `site` past the engine's bound, as the engine purges them.
    void purge_site(const std::string& site);

    QPointer<QWebEngineCookieStore> store_;
    QHash<QByteArray, QNetworkCookie> removed_;
};

}  // namespace norvanta::framework
