#include "framework/http/cookie_jar.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QSet>
#include <QWebEngineCookieStore>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>

#include "framework/http/cookie_rules.h"
#include "framework/http/http_log.h"
#include "framework/http/http_text.h"
#include "log/log.h"

namespace norvanta::framework {

namespace {

// How long reading the rows may take at most; the engine's own file takes a few milliseconds.
constexpr auto kReadingTime = std::chrono::seconds(5);

// The engine counts expiry in microseconds since 1601-01-01 (UTC).
constexpr qint64 kEpochFrom1601Ms = 11644473600000;

// The base jar's own check of a cookie against the address that set it, which holds the
// public suffix list.
class SuffixCheck : public QNetworkCookieJar {
public:
    bool accepts_domain(const QString& domain) const {
        QNetworkCookie cookie("n", "v");
        cookie.setDomain(QLatin1Char('.') + domain);
        return validateCookie(cookie, QUrl(QStringLiteral("http://a.") + domain + QLatin1Char('/')));
    }
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string error_text(int error) { return std::strerror(error); }

std::string too_large() { return "larger than " + std::to_string(kMaxCookieFileBytes) + " bytes"; }

// The rows of the cookie table in the file's bytes that pass the engine's checks. `left_out`
// counts the rows not taken, `reason` says why the first of them was not.
struct Rows {
    QList<QNetworkCookie> cookies;
    int left_out = 0;
    std::string reason;
    bool bounded = false;  // a bound on rows or time ended the reading
};

Result<Rows> cookie_rows(const QByteArray& bytes) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return fail("no memory database");
    }
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    // A file is data here, never code: no single value beyond a cookie's size, nothing the
    // schema names runs with side effects, and the reading ends once its time is up.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + kReadingTime;
    bool timed_out = false;
    struct Clock {
        std::chrono::steady_clock::time_point deadline;
        bool* timed_out;
    } clock{deadline, &timed_out};
    sqlite3_progress_handler(
        db, 10000,
        [](void* data) {
            auto* c = static_cast<Clock*>(data);
            if (std::chrono::steady_clock::now() < c->deadline) return 0;
            *c->timed_out = true;
            return 1;
        },
        &clock);

    const auto size = sqlite3_int64(bytes.size());
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(size)));
    if (!image) return fail("out of memory");
    std::memcpy(image, bytes.constData(), std::size_t(size));
    // A file left in write-ahead mode is read as it stands: its log beside it is not read.
    if (size >= 20 && image[18] == 2 && image[19] == 2) image[18] = image[19] = 1;
    if (sqlite3_deserialize(db, "main", image, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        return fail(sqlite3_errmsg(db));

    sqlite3_stmt* row = nullptr;
    struct Finalizer {
        sqlite3_stmt** row;
        ~Finalizer() { sqlite3_finalize(*row); }
    } finalizer{&row};
    // Only a table: a view of that name would be a query of the file's own making.
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'cookies'", -1, &row,
                           nullptr) != SQLITE_OK ||
        sqlite3_step(row) != SQLITE_ROW)
        return fail(timed_out ? "reading took too long" : "no cookie table");
    sqlite3_finalize(row);
    row = nullptr;
    const char* query =
        "SELECT host_key, name, value, path, expires_utc, is_secure, is_httponly FROM cookies "
        "WHERE is_persistent = 1 AND value != ''";
    if (sqlite3_prepare_v2(db, query, -1, &row, nullptr) != SQLITE_OK) return fail(sqlite3_errmsg(db));

    Rows rows;
    QSet<QByteArray> seen;             // name, domain and path of the cookies taken
    std::map<std::string, int> sites;  // the cookies taken per site
    std::map<std::string, std::string> site_of_host;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    auto text = [&](int column) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(row, column));
        return std::string(data ? data : "", std::size_t(sqlite3_column_bytes(row, column)));
    };
    int read = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(row)) == SQLITE_ROW) {
        if (++read > kMaxCookieRowsRead || rows.cookies.size() >= kMaxStoredCookies) {
            rows.bounded = true;
            break;
        }
        const qint64 expires = sqlite3_column_int64(row, 4) / 1000 - kEpochFrom1601Ms;
        if (expires <= now) continue;
        StoredCookie stored{
            text(0), text(1), text(2), text(3), sqlite3_column_int(row, 5) != 0, sqlite3_column_int(row, 6) != 0};
        if (auto refusal = refuse_stored_cookie(stored, is_public_suffix)) {
            if (rows.left_out++ == 0) rows.reason = *refusal;
            continue;
        }
        const QByteArray key = QByteArray::fromStdString(stored.name + '\n' + stored.host + '\n' + stored.path);
        if (seen.contains(key)) continue;
        auto site = site_of_host.find(stored.host);
        if (site == site_of_host.end())
            site = site_of_host.emplace(stored.host, cookie_site(stored.host, is_public_suffix)).first;
        int& of_site = sites[site->second];
        if (of_site >= kMaxStoredCookiesPerSite) {
            if (rows.left_out++ == 0)
                rows.reason = "more than " + std::to_string(kMaxStoredCookiesPerSite) + " cookies for " + site->second;
            continue;
        }
        ++of_site;
        seen.insert(key);
        QNetworkCookie cookie(QByteArray::fromStdString(stored.name), QByteArray::fromStdString(stored.value));
        cookie.setDomain(QString::fromStdString(stored.host));
        cookie.setPath(QString::fromStdString(stored.path));
        cookie.setExpirationDate(QDateTime::fromMSecsSinceEpoch(expires, Qt::UTC));
        cookie.setSecure(stored.secure);
        cookie.setHttpOnly(stored.http_only);
        rows.cookies.push_back(cookie);
    }
    if (timed_out) rows.bounded = true;
    else if (step != SQLITE_ROW && step != SQLITE_DONE) return fail(sqlite3_errmsg(db));
    return rows;
}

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

bool is_public_suffix(std::string_view domain) {
    const SuffixCheck check;
    return !check.accepts_domain(QString::fromUtf8(domain.data(), qsizetype(domain.size())));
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

Result<QByteArray> cookie_file_bytes(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    // Looked at before it is opened: opening a FIFO or a device could wait or act, and a link
    // could lead anywhere.
    struct stat seen {};
    if (::lstat(path.constData(), &seen) != 0)
        return errno == ENOENT ? Result<QByteArray>(QByteArray()) : fail("cannot be read: " + error_text(errno));
    if (!S_ISREG(seen.st_mode)) return fail("not a regular file");
    if (seen.st_uid != ::geteuid()) return fail("not owned by this user");
    // Opened without waiting or following a link, and checked again: what is open is what gets
    // read.
    Fd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (fd.get() < 0) {
        if (errno == ENOENT) return QByteArray();
        return errno == ELOOP ? fail("not a regular file") : fail("cannot be read: " + error_text(errno));
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return fail("cannot be read: " + error_text(errno));
    if (!S_ISREG(opened.st_mode)) return fail("not a regular file");
    if (opened.st_uid != ::geteuid()) return fail("not owned by this user");
    if (opened.st_size > kMaxCookieFileBytes) return fail(too_large());
    QByteArray bytes;
    bytes.resize(qsizetype(opened.st_size) + 1);
    qsizetype have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + have, std::size_t(bytes.size() - have));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail("cannot be read: " + error_text(errno));
        if (got == 0) break;
        have += got;
        // Grown while being read: read on, within the bound.
        if (have == bytes.size() && have <= kMaxCookieFileBytes)
            bytes.resize(std::min<qsizetype>(have * 2, kMaxCookieFileBytes + 1));
    }
    if (have > kMaxCookieFileBytes) return fail(too_large());
    bytes.resize(have);
    return bytes;
}

QList<QNetworkCookie> stored_cookies(const QString& file) {
    if (file.isEmpty()) return {};
    const std::string name = file.toStdString();
    auto bytes = cookie_file_bytes(file);
    if (!bytes) {
        log::warn(kHttpLogTarget, "cookie file " + name + " is ignored: " + bytes.error());
        return {};
    }
    if (bytes->isEmpty()) return {};
    auto rows = cookie_rows(*bytes);
    if (!rows) {
        log::warn(kHttpLogTarget, "cookie file " + name + " is ignored: " + rows.error());
        return {};
    }
    if (rows->left_out > 0)
        log::warn(kHttpLogTarget, "cookie file " + name + ": " + std::to_string(rows->left_out) +
                                      " cookie(s) left out, the first for: " + rows->reason);
    if (rows->bounded)
        log::warn(kHttpLogTarget, "cookie file " + name + ": reading stopped at its bound; " +
                                      std::to_string(rows->cookies.size()) + " cookie(s) taken");
    return std::move(rows->cookies);
}

namespace {

// A cookie's identity in the file and in the jar: the domain without its leading dot (the engine
// writes host cookies without one).
QByteArray cookie_key(const QNetworkCookie& cookie) {
    QString domain = cookie.domain().toLower();
    if (domain.startsWith(QLatin1Char('.'))) domain.remove(0, 1);
    return cookie.name() + '\n' + domain.toUtf8() + '\n' + cookie.path().toUtf8();
}

}  // namespace

QList<QNetworkCookie> kept_on_disk(const QList<QNetworkCookie>& cookies) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> kept;
    for (const QNetworkCookie& cookie : cookies)
        if (!cookie.isSessionCookie() && cookie.expirationDate() > now && !cookie.value().isEmpty())
            kept.append(cookie);
    return kept;
}

bool cookie_file_holds(const QString& file, const QList<QNetworkCookie>& kept, const QList<QNetworkCookie>& removed) {
    auto bytes = cookie_file_bytes(file);
    QList<QNetworkCookie> stored;
    if (bytes && !bytes->isEmpty())
        if (auto rows = cookie_rows(*bytes)) stored = std::move(rows->cookies);
    QHash<QByteArray, QByteArray> in_file;
    for (const QNetworkCookie& cookie : stored) in_file.insert(cookie_key(cookie), cookie.value());
    for (const QNetworkCookie& cookie : kept) {
        auto found = in_file.constFind(cookie_key(cookie));
        if (found == in_file.constEnd() || *found != cookie.value()) return false;
    }
    for (const QNetworkCookie& cookie : removed)
        if (in_file.contains(cookie_key(cookie))) return false;
    return true;
}

SharedCookieJar::SharedCookieJar(QWebEngineCookieStore* store, QObject* parent, const QString& cookie_file)
    : QNetworkCookieJar(parent), store_(store) {
    // All at once: the stored cookies are distinct by name, domain and path already.
    setAllCookies(stored_cookies(cookie_file));
    if (!store) return;
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) { insertCookie(cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) { deleteCookie(cookie); });
    store->loadAllCookies();
}

// The base class sets a cookie by taking out the one of the same name, domain and path first (and
// sets none when it has expired): what is taken out and not set again is a removal the file must
// show.
bool SharedCookieJar::insertCookie(const QNetworkCookie& cookie) {
    const bool inserted = QNetworkCookieJar::insertCookie(cookie);
    if (inserted) removed_.remove(cookie_key(cookie));
    return inserted;
}

bool SharedCookieJar::deleteCookie(const QNetworkCookie& cookie) {
    const bool deleted = QNetworkCookieJar::deleteCookie(cookie);
    if (deleted) removed_.insert(cookie_key(cookie), cookie);
    return deleted;
}

QList<QNetworkCookie> cookies_the_engine_takes(const QList<QNetworkCookie>& cookies, const QUrl& url) {
    const bool secure_origin = sends_secure_cookies(url);
    QList<QNetworkCookie> kept;
    for (const QNetworkCookie& cookie : cookies) {
        const ReceivedCookie received{
            cookie.name().toStdString(), cookie.value().toStdString(),
            cookie.isSecure(),           cookie.sameSitePolicy() == QNetworkCookie::SameSite::None,
            !cookie.domain().isEmpty(),  cookie.path().toStdString()};
        if (auto refusal = refuse_received_cookie(received, secure_origin)) {
            log::warn(kHttpLogTarget,
                      "cookie " + escaped_controls(cookie.name().left(64).toStdString()) + " refused: " + *refusal);
            continue;
        }
        kept.append(cookie);
    }
    return kept;
}

void SharedCookieJar::purge_site(const std::string& site) {
    QList<QNetworkCookie> all = allCookies();
    auto site_of = [](const QNetworkCookie& cookie) {
        return cookie_site(cookie.domain().toLower().toStdString(), is_public_suffix);
    };
    int count = 0;
    for (const QNetworkCookie& cookie : all) count += site_of(cookie) == site;
    if (count <= kMaxCookiesPerSite) return;
    // Oldest first (the jar keeps them in the order they were set), those without Secure first.
    int over = count - kCookiesPerSiteAfterPurge;
    for (bool secure : {false, true})
        for (const QNetworkCookie& cookie : all)
            if (over > 0 && cookie.isSecure() == secure && site_of(cookie) == site) {
                // The engine purges the same: no removal the file must show.
                QNetworkCookieJar::deleteCookie(cookie);
                --over;
            }
}

bool SharedCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& given, const QUrl& url) {
    const QList<QNetworkCookie> cookies = cookies_the_engine_takes(given, url);
    bool added = false;
    std::set<std::string> sites;
    for (const QNetworkCookie& cookie : cookies) {
        // One at a time, so that each site stays within its bound as the engine keeps it.
        if (!QNetworkCookieJar::setCookiesFromUrl({cookie}, url)) continue;
        added = true;
        QNetworkCookie normalized = cookie;
        normalized.normalize(url);
        purge_site(cookie_site(normalized.domain().toLower().toStdString(), is_public_suffix));
        if (store_ && validateCookie(normalized, url)) store_->setCookie(cookie, url);
    }
    return added;
}

}  // namespace norvanta::framework
