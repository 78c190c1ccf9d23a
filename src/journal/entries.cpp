/*
 * Checks names, turns a journal into file text and back, and changes its entries in memory, with
 * no access to the disk. A journal read by decode is changed by put or confirm and written out by
 * encode. The decoder accepts only what the encoder's layout allows at the top level, but is
 * lenient about single entries.
 */
#include "journal/entries.h"

namespace norvanta::journal {

namespace {

// Written by encode and required by decode. Raising it makes decode refuse the files written
// before.
constexpr int kVersion = 1;

}  // namespace

Status check_account(std::string_view account) {
    if (account.empty() || account.size() > kMaxAccountLength) return fail("journal_invalid_account");
    return ok_status();
}

Status check_key(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyLength) return fail("journal_invalid_key");
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second. UTF-8 letters beyond ASCII are refused either way.
    for (char c : key)
        if (c < 0x20 || c > 0x7e) return fail("journal_invalid_key");
    return ok_status();
}

std::string file_name(std::string_view account) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    name.reserve(account.size() * 2 + 5);
    // The unsigned type keeps the index within 0..15: byte 0x6d gives 6 and 13, so "me" becomes
    // "6d65.json".
    for (unsigned char c : account) {
        name.push_back(kHex[c >> 4]);
        name.push_back(kHex[c & 0xf]);
    }
    return name + ".json";
}

std::string encode(const Journal& journal) {
    OrderedJson entries = OrderedJson::object();
    for (const auto& [key, entry] : journal.entries) {
        OrderedJson item = OrderedJson::object();
        item["value"] = entry.value;
        item["base"] = entry.base;
        entries[key] = std::move(item);
    }
    OrderedJson doc = OrderedJson::object();
    doc["version"] = kVersion;
    doc["account"] = journal.account;
    doc["entries"] = std::move(entries);
    return to_json_text(doc);
}

Result<Journal> decode(std::string_view text, std::string_view account) {
    // The last argument turns parse exceptions off; bad text comes back as a discarded value
    // instead.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("journal_unreadable: not a JSON object");
    auto version = doc.find("version");
    if (version == doc.end() || *version != kVersion) return fail("journal_unreadable: unknown version");
    auto owner = doc.find("account");
    if (owner == doc.end() || !owner->is_string()) return fail("journal_unreadable: no account");
    // Compared with the id inside the file, so a file copied to another account's name is not
    // taken for that account's.
    if (owner->get<std::string>() != account) return fail("journal_other_account");
    auto entries = doc.find("entries");
    if (entries == doc.end() || !entries->is_object()) return fail("journal_unreadable: no entries");
    Journal journal{std::string(account), {}};
    for (const auto& [key, item] : entries->items()) {
        // The object test must come before contains and value, as value throws on anything but an
        // object. From {"a":{"value":"kept"},"b":7,"c":{}} only "a" is kept.
        if (!check_key(key) || !item.is_object() || !item.contains("value")) continue;
        journal.entries[key] = Entry{item["value"], item.value("base", Json())};
    }
    return journal;
}

void put(Journal& journal, const std::string& key, Entry entry) { journal.entries[key] = std::move(entry); }

bool confirm(Journal& journal, const std::string& key, const Json& value) {
    auto found = journal.entries.find(key);
    // A value typed after the confirmed one was sent differs from it, so it stays to be confirmed
    // itself.
    if (found == journal.entries.end() || found->second.value != value) return false;
    journal.entries.erase(found);
    return true;
}

}  // namespace norvanta::journal
