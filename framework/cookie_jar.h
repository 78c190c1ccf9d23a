// The http module's cookie jar, kept equal to the web view's cookie store in both
// directions, so requests of the page and of the module carry one session. The web view's
// store keeps the cookies on disk.
#pragma once

#include <QNetworkCookieJar>
#include <QPointer>
#include <QUrl>

class QWebEngineCookieStore;

namespace norvanta::framework {

// True for 127.0.0.0/8, ::1, "localhost" and names under ".localhost".
bool is_loopback_host(const QString& host);

// True when requests to the URL carry `Secure` cookies: https, and (as in browsers) http to a
// loopback host: 127.0.0.0/8, ::1, "localhost" and names under ".localhost".
bool sends_secure_cookies(const QUrl& url);

// The persistent cookies the web view's profile kept in its cookie file (`file`, the engine's
// SQLite cookie table), leaving out those that expired; none when the file cannot be read.
QList<QNetworkCookie> stored_cookies(const QString& file);

class SharedCookieJar : public QNetworkCookieJar {
public:
    // `cookie_file`: the profile's cookie file, read at once, so that the first request of a
    // launch carries the stored session (the store lists none of the cookies it read from disk).
    SharedCookieJar(QWebEngineCookieStore* store, QObject* parent = nullptr, const QString& cookie_file = {});
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
    // The cookies for the URL, `Secure` ones included wherever `sends_secure_cookies` holds.
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;

private:
    QPointer<QWebEngineCookieStore> store_;
};

}  // namespace norvanta::framework
