#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QTemporaryDir>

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

// The profile's cookie file as the web engine writes it: persistent cookies that have not
// expired are read with their attributes; session, expired and empty ones are left out.
TEST(CookieJar, ReadsTheStoredCookiesOfTheProfile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Cookies");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // Microseconds since 1601-01-01: a year ahead, and a day ago.
    const qint64 to_1601 = 11644473600000;
    const qint64 ahead = (QDateTime::currentMSecsSinceEpoch() + 365LL * 86400000 + to_1601) * 1000;
    const qint64 past = (QDateTime::currentMSecsSinceEpoch() - 86400000 + to_1601) * 1000;
    const std::string rows =
        "CREATE TABLE cookies (host_key TEXT, name TEXT, value TEXT, path TEXT, expires_utc INTEGER, "
        "is_secure INTEGER, is_httponly INTEGER, is_persistent INTEGER);"
        "INSERT INTO cookies VALUES ('127.0.0.1', 'session', 'abc', '/', " +
        std::to_string(ahead) + ", 1, 1, 1);" + "INSERT INTO cookies VALUES ('127.0.0.1', 'gone', 'x', '/', " +
        std::to_string(past) + ", 0, 0, 1);" + "INSERT INTO cookies VALUES ('127.0.0.1', 'csrf', 'y', '/', " +
        std::to_string(ahead) + ", 1, 0, 0);" + "INSERT INTO cookies VALUES ('127.0.0.1', 'empty', '', '/', " +
        std::to_string(ahead) + ", 0, 0, 1);";
    ASSERT_EQ(sqlite3_exec(db, rows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    const auto cookies = stored_cookies(file);
    ASSERT_EQ(cookies.size(), 1);
    EXPECT_EQ(cookies[0].name(), "session");
    EXPECT_EQ(cookies[0].value(), "abc");
    EXPECT_TRUE(cookies[0].isSecure());
    EXPECT_TRUE(cookies[0].isHttpOnly());
    SharedCookieJar jar(nullptr, nullptr, file);
    EXPECT_EQ(jar.cookiesForUrl(QUrl("http://127.0.0.1:5066/api/v1/auth/me")).size(), 1);
    EXPECT_TRUE(stored_cookies(dir.filePath("missing")).isEmpty());
}
