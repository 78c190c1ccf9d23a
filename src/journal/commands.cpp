/*
 * Answers the page's journal calls by passing them to one shared Store. Each body reads its text
 * arguments first and rejects at the first bad one, so the store is reached only with a complete
 * call. A failure from the store becomes a rejected reply, and anything else resolves.
 */
#include "journal/commands.h"

#include "journal/store.h"

namespace norvanta {

namespace {

// Built on the first call that needs it, with the folder worked out once at that moment. The Store
// holds the mutex that guards its files, so every body must go through this one instance.
journal::Store& store() {
    static journal::Store instance(journal::default_folder());
    return instance;
}

// An absent argument and a null one look the same to the caller from here on.
Json argument_or_null(const CommandCall& call, std::string_view key) {
    const Json* value = detail::argument_value(call, key);
    return value ? *value : Json();
}

Reply journal_read(const CommandCall& call, AppHost&) {
    auto account = read_command_argument<std::string>(call, "account");
    if (!account) return Reply::reject(account.error());
    auto journal = store().read(*account);
    if (!journal) return Reply::reject(journal.failure());
    Json entries = Json::object();
    for (const auto& [key, entry] : journal->entries) entries[key] = Json{{"value", entry.value}, {"base", entry.base}};
    return Reply::resolve(Json{{"entries", std::move(entries)}});
}

Reply journal_put(const CommandCall& call, AppHost&) {
    auto account = read_command_argument<std::string>(call, "account");
    if (!account) return Reply::reject(account.error());
    auto key = read_command_argument<std::string>(call, "key");
    if (!key) return Reply::reject(key.error());
    // Checked here because argument_or_null would turn a missing value into a stored null. A
    // missing base is let through as null, which stands for a field with no copy on the service.
    if (!detail::argument_value(call, "value"))
        return Reply::reject(argument_error(call.name, "value", "command journal_put missing required key value"));
    auto stored =
        store().put(*account, *key, journal::Entry{argument_or_null(call, "value"), argument_or_null(call, "base")});
    if (!stored) return Reply::reject(stored.failure());
    return Reply::resolve(Json());
}

Reply journal_confirm(const CommandCall& call, AppHost&) {
    auto account = read_command_argument<std::string>(call, "account");
    if (!account) return Reply::reject(account.error());
    auto key = read_command_argument<std::string>(call, "key");
    if (!key) return Reply::reject(key.error());
    // A missing value is compared as null, so it removes only an entry that holds null.
    auto removed = store().confirm(*account, *key, argument_or_null(call, "value"));
    if (!removed) return Reply::reject(removed.failure());
    // False is a resolved answer too: nothing matched, and the file was not rewritten.
    return Reply::resolve(Json(*removed));
}

}  // namespace

void register_journal_commands(CommandRegistry& registry) {
    registry.add("journal_read", CommandMode::Serial, journal_read);
    registry.add("journal_put", CommandMode::Serial, journal_put);
    registry.add("journal_confirm", CommandMode::Serial, journal_confirm);
}

}  // namespace norvanta
