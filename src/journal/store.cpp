/*
 * Keeps each account's journal in its own file and holds no entries in memory between calls. A
 * change loads the file, edits the copy and saves the whole of it, all under one lock, so two
 * threads using the same Store cannot lose each other's entries. The private load and save take no
 * lock themselves and rely on the public methods holding it.
 */
#include "journal/store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/atomic_file.h"
#include "core/env.h"

namespace norvanta::journal {

namespace fs = std::filesystem;

std::string default_folder() {
    return xdg_folder(env_value("XDG_DATA_HOME"), env_value("HOME").value_or(""), "/.local/share") +
           "/norvanta/journal";
}

// Does not check the account; load does that before it uses the path.
std::string Store::path_of(const std::string& account) const { return folder_ + "/" + file_name(account); }

Result<Journal> Store::load(const std::string& account) {
    if (auto checked = check_account(account); !checked) return checked.failure();
    const std::string path = path_of(account);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // No file means nothing is waiting, so this is an empty journal and not a failure. The
        // exists test also covers other reasons for absence, such as a regular file standing where
        // the folder should be.
        if (errno == ENOENT || !fs::exists(path)) return Journal{account, {}};
        return fail("journal_read_failed: " + std::string(std::strerror(errno)));
    }
    std::stringstream text;
    text << in.rdbuf();
    auto journal = decode(text.str(), account);
    if (journal) return journal;
    // What cannot be read is kept aside, whole, and never written over.
    std::error_code ignored;
    // Moving the file frees its name, so the next save starts a new one there. The result of the
    // move is not reported, and the caller gets an empty journal.
    fs::rename(path, path + ".unreadable", ignored);
    return Journal{account, {}};
}

Status Store::save(const Journal& journal) {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) return fail("journal_write_failed: " + error.message());
    ::chmod(folder_.c_str(), 0700);
    const std::string path = path_of(journal.account);
    // Reached through confirm when the last entry goes, since put has always just added one.
    // Removing a file that is already gone is not an error here.
    if (journal.entries.empty()) {
        fs::remove(path, error);
        if (error) return fail("journal_write_failed: " + error.message());
        return ok_status();
    }
    auto written = write_file_atomically(path, encode(journal));
    if (!written) {
        // The system's reason only: the file's name carries the account.
        const std::string error_text = written.error();
        // Keeps what follows the last ": ", so a text ending in ".json: Permission denied" is cut
        // to "Permission denied". A text without that mark is passed on whole.
        const auto reason = error_text.rfind(": ");
        return fail("journal_write_failed: " +
                    (reason == std::string::npos ? error_text : error_text.substr(reason + 2)));
    }
    return ok_status();
}

Result<Journal> Store::read(const std::string& account) {
    // Reading needs the lock too, because load may rename the file.
    std::lock_guard lock(mutex_);
    return load(account);
}

Status Store::put(const std::string& account, const std::string& key, Entry entry) {
    if (auto checked = check_key(key); !checked) return checked;
    std::lock_guard lock(mutex_);
    auto journal = load(account);
    // Stops before save: going on without the stored entries would replace the file with this one
    // entry.
    if (!journal) return journal.failure();
    // The qualified name is needed, as a plain put would find the member function.
    journal::put(*journal, key, std::move(entry));
    return save(*journal);
}

Result<bool> Store::confirm(const std::string& account, const std::string& key, const Json& value) {
    if (auto checked = check_key(key); !checked) return checked.failure();
    std::lock_guard lock(mutex_);
    auto journal = load(account);
    if (!journal) return journal.failure();
    // Nothing was removed, so the file is left as it is.
    if (!journal::confirm(*journal, key, value)) return false;
    auto saved = save(*journal);
    if (!saved) return saved.failure();
    return true;
}

}  // namespace norvanta::journal
