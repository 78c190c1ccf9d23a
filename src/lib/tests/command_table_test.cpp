/*
 * Checks the command table as a whole and its lookup by name. The first test walks the table and
 * looks up each entry again; the second tries names that differ slightly from real ones.
 */
#include <gtest/gtest.h>

#include <set>

#include "lib/command_table.h"

using namespace norvanta;

TEST(CommandTable, FiftyFourNamesWithTheirModes) {
    auto table = command_table();
    ASSERT_EQ(table.size(), 54u);
    std::set<std::string_view> names;
    int sync = 0;
    for (const auto& spec : table) {
        names.insert(spec.name);
        if (spec.mode == CommandMode::Sync) ++sync;
        // Compares addresses: the lookup must return this very entry, so a second entry of the
        // same name would fail here.
        EXPECT_EQ(find_command(spec.name), &spec) << spec.name;
    }
    EXPECT_EQ(names.size(), 54u);
    EXPECT_EQ(sync, 31);
}

TEST(CommandTable, LookupIsExact) {
    struct Case {
        const char* name;
        bool known;
        CommandMode mode;
    };
    // For unknown names the mode is a filler, as it is compared only when a spec is found.
    const Case cases[] = {
        {"greet", true, CommandMode::Sync},
        {"Greet", false, CommandMode::Sync},
        {"greet ", false, CommandMode::Sync},
        {"gree", false, CommandMode::Sync},
        {"", false, CommandMode::Sync},
        {"set_shell_locale", true, CommandMode::Sync},
        {"wait_local_process", true, CommandMode::Async},
        {"start_local_process", true, CommandMode::Sync},
        {"run_local_command", true, CommandMode::Async},
        {"mobile_auth_clear_google_credential_state", true, CommandMode::Async},
        {"mobile_auth_clear_google_credential_statex", false, CommandMode::Sync},
        {"plugin:os|locale", false, CommandMode::Sync},
    };
    // "greet " and "Greet" must miss: neither spaces nor case are forgiven.
    for (const auto& c : cases) {
        const CommandSpec* spec = find_command(c.name);
        EXPECT_EQ(spec != nullptr, c.known) << c.name;
        if (spec) EXPECT_EQ(spec->mode, c.mode) << c.name;
    }
}
