#include <gtest/gtest.h>

#include <QNetworkCookie>

#include "framework/cookie_jar.h"

using namespace norvanta::framework;

TEST(CookieJar, SecureCookiesGoToHttpsAndLoopbackOnly) {
    struct Case {
        const char* url;
        bool secure;
    };
    const Case cases[] = {
        {"https://api.orrinvale.com/v1", true},
        {"http://127.0.0.1:5066/api", true},
        {"http://127.8.9.10/", true},
        {"http://[::1]:5066/", true},
        {"http://localhost:5066/", true},
        {"http://LocalHost/", true},
        {"http://app.localhost/", true},
        {"http://192.168.1.20:5066/", false},
        {"http://128.0.0.1/", false},
        {"http://localhost.example.com/", false},
        {"http://[::2]/", false},
        {"ws://127.0.0.1/", false},
        {"norvanta-app://localhost/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(sends_secure_cookies(QUrl(c.url)), c.secure) << c.url;
}

TEST(CookieJar, TheLocalServicesSecureSessionCookieIsSentBackOverHttp) {
    SharedCookieJar jar(nullptr);
    const QUrl login("http://127.0.0.1:5066/api/auth/login");
    auto cookies = QNetworkCookie::parseCookies("session=abc; Path=/; HttpOnly; Secure; SameSite=None");
    cookies += QNetworkCookie::parseCookies("plain=1; Path=/");
    ASSERT_TRUE(jar.setCookiesFromUrl(cookies, login));

    auto names = [&](const char* url) {
        QStringList list;
        for (const auto& cookie : jar.cookiesForUrl(QUrl(url))) list << QString::fromUtf8(cookie.name());
        list.sort();
        return list.join(',').toStdString();
    };
    EXPECT_EQ(names("http://127.0.0.1:5066/api/me"), "plain,session");
    EXPECT_EQ(names("https://127.0.0.1:5066/api/me"), "plain,session");

    // Elsewhere over http the Secure cookie stays home.
    SharedCookieJar lan(nullptr);
    const QUrl lan_url("http://192.168.1.20:5066/api/auth/login");
    ASSERT_TRUE(lan.setCookiesFromUrl(
        QNetworkCookie::parseCookies("session=abc; Path=/; Secure") + QNetworkCookie::parseCookies("plain=1; Path=/"),
        lan_url));
    QStringList lan_names;
    for (const auto& cookie : lan.cookiesForUrl(QUrl("http://192.168.1.20:5066/api/me")))
        lan_names << QString::fromUtf8(cookie.name());
    EXPECT_EQ(lan_names, QStringList{"plain"});
}
