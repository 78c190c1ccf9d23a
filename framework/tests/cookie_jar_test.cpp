#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "framework/http/cookie_jar.h"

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

// An answer's cookie of more than 4,096 bytes of name and value is refused, as the engine refuses
// it; the others of the same answer are kept.
TEST(CookieJar, RefusesCookiesPastTheEnginesSize) {
    SharedCookieJar jar(nullptr);
    const QUrl url("http://127.0.0.1:5066/");
    QList<QNetworkCookie> cookies;
    cookies << QNetworkCookie("fits", QByteArray(4096 - 4, 'x')) << QNetworkCookie("over", QByteArray(4096 - 3, 'x'))
            << QNetworkCookie("huge", QByteArray(10000, 'x')) << QNetworkCookie("small", "1");
    for (auto& cookie : cookies) cookie.setPath("/");
    jar.setCookiesFromUrl(cookies, url);
    QStringList names;
    for (const auto& cookie : jar.cookiesForUrl(url)) names << QString::fromUtf8(cookie.name());
    names.sort();
    EXPECT_EQ(names, (QStringList{"fits", "small"}));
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

namespace {

// Microseconds since 1601-01-01, a year ahead.
qint64 a_year_ahead() { return (QDateTime::currentMSecsSinceEpoch() + 365LL * 86400000 + 11644473600000) * 1000; }

struct Row {
    std::string host, name, value, path = "/";
};

// A cookie file with the engine's columns that matter here, every row persistent and current.
bool write_cookie_file(const QString& file, const std::vector<Row>& rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) return false;
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE cookies (host_key TEXT, name TEXT, value TEXT, path TEXT, expires_utc "
                           "INTEGER, is_secure INTEGER, is_httponly INTEGER, is_persistent INTEGER);"
                           "BEGIN",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO cookies VALUES (?, ?, ?, ?, ?, 1, 0, 1)", -1, &insert, nullptr) ==
                   SQLITE_OK;
    for (const Row& row : rows) {
        if (!ok) break;
        int column = 1;
        for (const std::string* text : {&row.host, &row.name, &row.value, &row.path})
            sqlite3_bind_text(insert, column++, text->data(), int(text->size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 5, a_year_ahead());
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

std::string cookie_header(const SharedCookieJar& jar, const char* url) {
    std::string header;
    for (const auto& cookie : jar.cookiesForUrl(QUrl(url))) {
        if (!header.empty()) header += "; ";
        header += cookie.toRawForm(QNetworkCookie::NameAndValueOnly).toStdString();
    }
    return header;
}

}  // namespace

TEST(CookieJar, KnowsThePublicSuffixes) {
    for (const char* domain : {"com", "co.uk", "github.io"}) EXPECT_TRUE(is_public_suffix(domain)) << domain;
    for (const char* domain : {"orrinvale.com", "example.co.uk", "localhost"})
        EXPECT_FALSE(is_public_suffix(domain)) << domain;
}

// Rows a server could never have set are left out of the jar: nothing they hold reaches a
// request, and the proper row for the local service still does.
TEST(CookieJar, TakesOnlyRowsThatPassTheEnginesChecks) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Cookies");
    ASSERT_TRUE(write_cookie_file(file, {
                                            {"127.0.0.1", "zolmet_session", "good"},
                                            {"127.0.0.1", "crlf", "1\r\nX-Injected: yes"},
                                            {"127.0.0.1", "smuggle", "1; zolmet_session=evil"},
                                            {"127.0.0.1", "nul", std::string("a\0b", 3)},
                                            {".1", "dot1", "1"},
                                            {".0.0.1", "dot001", "1"},
                                            {".127.0.0.1", "dotip", "1"},
                                            {".com", "suffix", "1"},
                                            {"127.0.0.1", "zolmet_session", "again"},
                                        }));
    const auto cookies = stored_cookies(file);
    ASSERT_EQ(cookies.size(), 1);
    EXPECT_EQ(cookies[0].name(), "zolmet_session");
    SharedCookieJar jar(nullptr, nullptr, file);
    EXPECT_EQ(cookie_header(jar, "http://127.0.0.1:5066/api/v1/auth/me"), "zolmet_session=good");
    EXPECT_EQ(cookie_header(jar, "https://example.com/"), "");
}

// The end of the program waits until the file holds what the jar knows of it: every change
// written, added, changed and removed cookies alike. Cookies the engine never writes (session
// cookies, expired ones, empty values) do not count, nor rows the jar never took.
TEST(CookieJar, TellsWhenTheFileHoldsWhatTheJarKeeps) {
    auto cookie = [](const char* name, const char* value, const char* domain, qint64 ahead_ms) {
        QNetworkCookie c(name, value);
        c.setDomain(QString::fromLatin1(domain));
        c.setPath(QStringLiteral("/"));
        if (ahead_ms != 0) c.setExpirationDate(QDateTime::currentDateTimeUtc().addMSecs(ahead_ms));
        return c;
    };
    const qint64 day = 86400000;
    // The jar as a run leaves it: cookies set by answers, one of them ("gone") set and then
    // expired by a later answer, one ("back") expired and then set again.
    SharedCookieJar jar(nullptr);
    const QUrl local("http://127.0.0.1:5066/");
    jar.setCookiesFromUrl(
        {cookie("zolmet_session", "good", "127.0.0.1", day), cookie("zolmet_csrf", "token", "127.0.0.1", 0),
         cookie("old", "1", "127.0.0.1", -day), cookie("blank", "", "127.0.0.1", day),
         cookie("gone", "1", "127.0.0.1", day), cookie("back", "1", "127.0.0.1", day)},
        local);
    jar.setCookiesFromUrl({cookie("site", "1", ".example.com", day)}, QUrl("https://www.example.com/"));
    jar.setCookiesFromUrl({cookie("gone", "1", "127.0.0.1", -day), cookie("back", "1", "127.0.0.1", -day)}, local);
    jar.setCookiesFromUrl({cookie("back", "2", "127.0.0.1", day)}, local);
    const auto kept = kept_on_disk(jar.all());
    const auto removed = jar.removed();
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0].name(), "gone");

    const std::vector<Row> written = {
        {"127.0.0.1", "zolmet_session", "good"}, {".example.com", "site", "1"}, {"127.0.0.1", "back", "2"}};
    auto with = [&](std::vector<Row> rows, const Row& more) {
        rows.push_back(more);
        return rows;
    };
    const struct {
        const char* what;
        std::vector<Row> rows;
        bool holds;
    } cases[] = {
        {"everything written", written, true},
        {"a row the jar never took", with(written, {"127.0.0.1", "elsewhere", "1"}), true},
        {"a new cookie not yet written", {{".example.com", "site", "1"}, {"127.0.0.1", "back", "2"}}, false},
        {"a changed value not yet written",
         {{"127.0.0.1", "zolmet_session", "good"}, {".example.com", "site", "1"}, {"127.0.0.1", "back", "1"}},
         false},
        {"a removed cookie still there", with(written, {"127.0.0.1", "gone", "1"}), false},
        {"no file yet", {}, false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("Cookies");
        if (!c.rows.empty()) ASSERT_TRUE(write_cookie_file(file, c.rows)) << c.what;
        EXPECT_EQ(cookie_file_holds(file, kept, removed), c.holds) << c.what;
    }
    // Nothing to keep: a missing file holds it.
    QTemporaryDir dir;
    EXPECT_TRUE(
        cookie_file_holds(dir.filePath("Cookies"), kept_on_disk({cookie("zolmet_csrf", "t", "127.0.0.1", 0)}), {}));
}

// Only a regular file of a bounded size is read, and reading it never waits: a FIFO (nobody
// writes to it), a folder or a file past the bound is ignored.
TEST(CookieJar, IgnoresWhatIsNotARegularFileOfBoundedSize) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString large = dir.filePath("large");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kMaxCookieFileBytes + 1));
    }
    const QString not_sqlite = dir.filePath("text");
    {
        QFile f(not_sqlite);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database\n");
    }
    const QString link_to_file = dir.filePath("link-to-file");
    ASSERT_TRUE(QFile::link(not_sqlite, link_to_file));
    struct Case {
        QString file;
        std::string failure;
    };
    const Case cases[] = {
        {fifo, "not a regular file"},       {link, "not a regular file"},          {link_to_file, "not a regular file"},
        {dir.path(), "not a regular file"}, {large, "larger than 33554432 bytes"},
    };
    for (const auto& c : cases) {
        auto bytes = cookie_file_bytes(c.file);
        ASSERT_FALSE(bytes) << c.file.toStdString();
        EXPECT_EQ(bytes.error(), c.failure) << c.file.toStdString();
        EXPECT_TRUE(stored_cookies(c.file).isEmpty());
    }
    auto missing = cookie_file_bytes(dir.filePath("missing"));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->isEmpty());
    EXPECT_TRUE(stored_cookies(not_sqlite).isEmpty());
    // A view in place of the table is not run.
    const QString view = dir.filePath("view");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(view.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE VIEW cookies AS SELECT '127.0.0.1' AS host_key, 'v' AS name, 'x' AS value, "
                           "'/' AS path, 99999999999999999 AS expires_utc, 0 AS is_secure, 0 AS is_httponly, "
                           "1 AS is_persistent",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_TRUE(stored_cookies(view).isEmpty());
}

// A file of far more rows than the engine keeps: as many cookies as the engine keeps are taken,
// for one site (its hosts and domain together) and in all.
TEST(CookieJar, ReadsALargeFileUpToItsBounds) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        int taken;
    };
    auto rows_for = [](std::vector<std::string> hosts, int sites, int per_host) {
        std::vector<Row> rows;
        for (int site = 0; site < sites; ++site)
            for (const std::string& host : hosts)
                for (int i = 0; i < per_host; ++i) {
                    const std::string at = sites > 1 ? "site" + std::to_string(site) + ".org" : "";
                    rows.push_back({host + at, "c" + std::to_string(rows.size()), "v"});
                }
        return rows;
    };
    const Case cases[] = {
        {"20,000 rows for one host", rows_for({"127.0.0.1"}, 1, 20000), kMaxStoredCookiesPerSite},
        {"200,000 rows for one host", rows_for({"127.0.0.1"}, 1, 200000), kMaxStoredCookiesPerSite},
        {"hosts and the domain of one site", rows_for({"a.orrinvale.com", "b.orrinvale.com", ".orrinvale.com"}, 1, 100),
         kMaxStoredCookiesPerSite},
        {"a few cookies each for many sites", rows_for({"www."}, 2000, 2), kMaxStoredCookies},
        {"many sites at their bound", rows_for({"www."}, 40, 200), kMaxStoredCookies},
        {"a few sites at their bound", rows_for({"a.", "b."}, 3, 100), 3 * kMaxStoredCookiesPerSite},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("Cookies");
        ASSERT_TRUE(write_cookie_file(file, c.rows)) << c.what;
        EXPECT_EQ(stored_cookies(file).size(), c.taken) << c.what;
    }
    // What a request to the one host carries.
    QTemporaryDir dir;
    const QString file = dir.filePath("Cookies");
    ASSERT_TRUE(write_cookie_file(file, rows_for({"127.0.0.1"}, 1, 20000)));
    SharedCookieJar jar(nullptr, nullptr, file);
    EXPECT_EQ(jar.cookiesForUrl(QUrl("http://127.0.0.1:5066/")).size(), kMaxStoredCookiesPerSite);
}

// An answer that sets more cookies for one site than the engine keeps leaves what the engine
// leaves at once: past 180, the oldest go down to 150, those without Secure first.
TEST(CookieJar, KeepsASiteWithinTheEnginesBoundAtOnce) {
    SharedCookieJar jar(nullptr);
    const QUrl url("http://127.0.0.1:5066/");
    QList<QNetworkCookie> cookies;
    for (int i = 0; i < 300; ++i) {
        QNetworkCookie cookie("m" + QByteArray::number(i), "v");
        cookie.setPath("/");
        cookie.setSecure(i < 10);
        cookies << cookie;
    }
    jar.setCookiesFromUrl(cookies, url);
    const QList<QNetworkCookie> kept = jar.cookiesForUrl(url);
    EXPECT_EQ(kept.size(), 176);  // m124..m299, and m0..m9 with Secure: 300 went down to 150 four times
    QSet<QByteArray> names;
    for (const auto& cookie : kept) names.insert(cookie.name());
    EXPECT_TRUE(names.contains("m0")) << "a Secure cookie went before those without";
    EXPECT_TRUE(names.contains("m299"));
    EXPECT_FALSE(names.contains("m10"));
    // Cookies the engine refuses are not kept, nor sent.
    jar.setCookiesFromUrl(QNetworkCookie::parseCookies("ctl=a\x01b; Path=/") +
                              QNetworkCookie::parseCookies("lax=1; Path=/; SameSite=None") +
                              QNetworkCookie::parseCookies("__Host-h=1; Path=/"),
                          url);
    for (const auto& cookie : jar.cookiesForUrl(url))
        EXPECT_FALSE(cookie.name() == "ctl" || cookie.name() == "lax" || cookie.name() == "__Host-h")
            << cookie.name().toStdString();
}
