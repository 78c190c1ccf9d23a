// The journal of what was typed: the rules for its entries and its file, apart from the I/O.
//
// One journal file per account holds, by field key ("task:<id>:title", "checklist:today", ...),
// the value a person typed that the service has not confirmed yet, and the service's copy it was
// typed over (`base`), so that a start can tell "send it again" from "the service changed
// meanwhile". An entry leaves the journal only when the service confirms that very value.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/json_text.h"
#include "core/result.h"

namespace norvanta::journal {

struct Entry {
    Json value;
    Json base;  // null when the field had no copy on the service yet

    bool operator==(const Entry&) const = default;
};

// The entries of one account, by field key.
struct Journal {
    std::string account;
    std::map<std::string, Entry> entries;
};

// The longest account id and field key taken; longer ones are refused (they name, never hold, text).
constexpr std::size_t kMaxAccountLength = 256;
constexpr std::size_t kMaxKeyLength = 512;

// The account id checked: 1..kMaxAccountLength bytes.
Status check_account(std::string_view account);
// A field key checked: 1..kMaxKeyLength bytes, printable ASCII.
Status check_key(std::string_view key);

// The account's file name: "<hex of the id's bytes>.json", so that no id can name another path.
std::string file_name(std::string_view account);

// The file's text for a journal (one JSON object: version, account, entries).
std::string encode(const Journal& journal);

// Reads a file's text for `account`. A text that is not a whole journal (torn, corrupt, another
// version) is a failure ("journal_unreadable: ..."); a journal of another account is a failure
// ("journal_other_account"); an entry without a value is left out, the others kept.
Result<Journal> decode(std::string_view text, std::string_view account);

// Puts the typed value of `key` with its base, replacing an earlier entry.
void put(Journal& journal, const std::string& key, Entry entry);

// The service confirmed `value` for `key`: the entry goes when it holds that value (a newer value
// typed meanwhile stays). True when an entry went.
bool confirm(Journal& journal, const std::string& key, const Json& value);

}  // namespace norvanta::journal
