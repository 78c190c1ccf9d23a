// The web engine's cookie file of a sandboxed run, written by the tests that check what the http
// module sends from it.
#include "cookie_file.h"

#include <sqlite3.h>

#include <QDir>

namespace e2e {

// `.local/share` matches the XDG_DATA_HOME that the harness gives the program, so the two must
// change together.
std::string profile_folder(const Sandbox& sandbox) {
    return sandbox.home() + "/.local/share/com.orrinvale.norvanta/QtWebEngine/main";
}

::testing::AssertionResult write_cookie_file(const std::string& folder, int more) {
    if (!QDir().mkpath(QString::fromStdString(folder)))
        return ::testing::AssertionFailure() << "cannot make " << folder;
    sqlite3* db = nullptr;
    const std::string file = folder + "/Cookies";
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        // SQLite hands out a handle even when opening fails, so this path closes it too.
        sqlite3_close(db);
        return ::testing::AssertionFailure() << "cannot open " << file;
    }
    // A file that already has the table fails at CREATE TABLE, and the inserts are skipped. The
    // recursive query counts from 1 to `more`: 3 yields the names c1, c2 and c3.
    const std::string rows =
        "CREATE TABLE cookies (host_key TEXT, name TEXT, value TEXT, path TEXT, expires_utc INTEGER, "
        "is_secure INTEGER, is_httponly INTEGER, is_persistent INTEGER);"
        "INSERT INTO cookies VALUES ('127.0.0.1', 'zolmet_session', 'good', '/', 99999999999999999, 0, 1, 1);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(more) +
        ") INSERT INTO cookies SELECT '127.0.0.1', 'c' || i, 'v', '/', 99999999999999999, 0, 0, 1 FROM n;";
    const bool written = sqlite3_exec(db, rows.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // The error text belongs to the connection, so it is copied into the result before the close.
    auto result = written ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << sqlite3_errmsg(db);
    sqlite3_close(db);
    return result;
}

::testing::AssertionResult add_cookie_rows(const std::string& file, const std::string& model,
                                           const std::vector<CookieRow>& rows) {
    // Without the create flag a missing file is an error here instead of becoming an empty
    // database.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return ::testing::AssertionFailure() << "cannot open " << file;
    }
    // Reads the error text, then closes. Statements must be finalized before this runs, or
    // sqlite3_close refuses and the connection stays open.
    auto failed = [&](const std::string& what) {
        auto failure = ::testing::AssertionFailure() << what << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return failure;
    };
    // Copying the whole row carries over every column the engine's table has, in the same order,
    // so the later `SELECT *` fits it.
    const std::string copy = "CREATE TEMP TABLE model AS SELECT * FROM main.cookies WHERE name = '" + model + "'";
    if (sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failed("copy");
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM temp.model", -1, &count, nullptr);
    const int models = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
    sqlite3_finalize(count);
    // Exactly one model row is required, because the UPDATE below has no WHERE and the INSERT
    // copies the whole temp table.
    if (models != 1) return failed("the engine's file holds " + std::to_string(models) + " rows named " + model);
    int i = 0;
    for (const CookieRow& row : rows) {
        sqlite3_stmt* update = nullptr;
        // The one temp row is changed in place, so the offsets add up: a model created at T gives
        // rows at T+1, T+3 and T+6, all different.
        sqlite3_prepare_v2(db,
                           "UPDATE temp.model SET host_key = ?1, name = ?2, value = ?3, creation_utc = "
                           "creation_utc + ?4",
                           -1, &update, nullptr);
        sqlite3_bind_text(update, 1, row.host.data(), int(row.host.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, row.name.data(), int(row.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 3, row.value.data(), int(row.value.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(update, 4, ++i);
        const int step = sqlite3_step(update);
        sqlite3_finalize(update);
        if (step != SQLITE_DONE) return failed("update");
        // No transaction is open, so rows inserted before a failure stay in the file.
        if (sqlite3_exec(db, "INSERT INTO main.cookies SELECT * FROM temp.model", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return failed("insert " + row.name);
    }
    sqlite3_close(db);
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
