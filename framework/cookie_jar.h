// The http module's cookie jar, kept equal to the web view's cookie store in both
// directions, so requests of the page and of the module carry one session. The web view's
// store keeps the cookies on disk; the jar is complete once the store has listed them.
#pragma once

#include <QNetworkCookieJar>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <vector>

class QWebEngineCookieStore;

namespace norvanta::framework {

// True for 127.0.0.0/8, ::1, "localhost" and names under ".localhost".
bool is_loopback_host(const QString& host);

// True when requests to the URL carry `Secure` cookies: https, and (as in browsers) http to a
// loopback host: 127.0.0.0/8, ::1, "localhost" and names under ".localhost".
bool sends_secure_cookies(const QUrl& url);

class SharedCookieJar : public QNetworkCookieJar {
public:
    SharedCookieJar(QWebEngineCookieStore* store, QObject* parent = nullptr);
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
    // The cookies for the URL, `Secure` ones included wherever `sends_secure_cookies` holds.
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;

    // True once the cookies the store kept on disk are in the jar (at once without a store).
    bool loaded() const { return loaded_; }
    // Runs `work` once the jar is loaded: at once when it is, else when loading ends.
    void when_loaded(std::function<void()> work);

    // How long requests wait for the stored cookies at most; a store that never answers leaves
    // the jar with what it has by then.
    static constexpr int kLoadWaitMs = 5000;

private:
    void cookie_added(const QNetworkCookie& cookie);
    void finish_loading();

    QPointer<QWebEngineCookieStore> store_;
    bool loaded_ = false;
    int marker_seen_ = 0;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace norvanta::framework
