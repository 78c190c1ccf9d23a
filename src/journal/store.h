// The journal files on disk: one per account in a folder only the user may read, each written
// whole and atomically (a temporary file, synced, renamed over it), so that a crash, a kill or a
// power loss leaves the last written journal or the one before, never a mix.
#pragma once

#include <mutex>
#include <string>

#include "journal/entries.h"

namespace norvanta::journal {

// The folder of the journal files: $XDG_DATA_HOME/norvanta/journal, else ~/.local/share/...
std::string default_folder();

class Store {
public:
    explicit Store(std::string folder) : folder_(std::move(folder)) {}

    // The account's entries. A file that cannot be read as this account's journal is moved aside
    // ("<file>.unreadable", kept for the person) and the journal starts empty; other accounts'
    // files are never touched.
    Result<Journal> read(const std::string& account);
    // Puts one entry and writes the file before answering.
    Status put(const std::string& account, const std::string& key, Entry entry);
    // Removes the entry when it holds `value` (see journal::confirm); writes the file when it did.
    Result<bool> confirm(const std::string& account, const std::string& key, const Json& value);

    std::string path_of(const std::string& account) const;

private:
    Result<Journal> load(const std::string& account);
    Status save(const Journal& journal);

    std::string folder_;
    std::mutex mutex_;
};

}  // namespace norvanta::journal
