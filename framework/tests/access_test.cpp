#include <gtest/gtest.h>

#include "framework/access.h"

using namespace norvanta::framework;

namespace {

bool granted(std::string_view key) {
    return key == "plugin:event|listen" || key == "plugin:notification|create_channel" || key == "plugin:os|locale";
}

Caller embedded() { return Caller{"norvanta-app", "localhost", -1, "main", true}; }

}  // namespace

TEST(Access, CallsFromPagesAndWindows) {
    struct Case {
        const char* what;
        Caller caller;
        const char* name;
        std::optional<std::string> refusal;
    };
    Caller other_window = embedded();
    other_window.window_label = "auth";
    Caller wrong_key = embedded();
    wrong_key.key_matches = false;
    const Case cases[] = {
        {"embedded app command", embedded(), "greet", std::nullopt},
        {"embedded granted module command", embedded(), "plugin:notification|create_channel", std::nullopt},
        {"ungranted module command", embedded(), "plugin:fs|read_file",
         "Command plugin:fs|read_file not allowed by ACL"},
        {"not granted: other notification command", embedded(), "plugin:notification|listChannels",
         "Command plugin:notification|listChannels not allowed by ACL"},
        {"remote page, app command", Caller{"https", "evil.example", -1, "main", true}, "greet",
         "Command greet not allowed by ACL"},
        {"dev server page", Caller{"http", "localhost", 3000, "main", true}, "plugin:os|locale",
         "Command plugin:os|locale not allowed by ACL"},
        {"app scheme with another host", Caller{"norvanta-app", "evil", -1, "main", true}, "greet",
         "Command greet not allowed by ACL"},
        {"app scheme with a port", Caller{"norvanta-app", "localhost", 8080, "main", true}, "greet",
         "Command greet not allowed by ACL"},
        {"another window", other_window, "greet", "Command greet not allowed by ACL"},
        {"without this launch's key", wrong_key, "greet", "Command greet not allowed by ACL"},
    };
    for (const auto& c : cases) EXPECT_EQ(refuse_call(c.name, c.caller, granted), c.refusal) << c.what;
}

TEST(Access, SplitsModuleKeys) {
    auto key = split_module_key("plugin:calendar-mirror|sync_snapshot");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->module, "calendar-mirror");
    EXPECT_EQ(key->command, "sync_snapshot");
    EXPECT_FALSE(split_module_key("greet"));
    EXPECT_FALSE(split_module_key("Plugin:fs|x"));
    EXPECT_EQ(split_module_key("plugin:fs")->command, "");
}

TEST(Access, TheMainFrameFollowsOnlyTheAppsOwnPages) {
    struct Case {
        const char* scheme;
        const char* host;
        int port;
        bool typed;
        bool follows;
    };
    const Case cases[] = {
        {"norvanta-app", "localhost", -1, false, true}, {"norvanta-app", "localhost", 8080, false, false},
        {"norvanta-app", "evil", -1, false, false},     {"https", "evil.example", -1, false, false},
        {"http", "localhost", 3000, false, false},      {"file", "", -1, false, false},
        {"https", "evil.example", -1, true, true},  // loaded by the program itself
    };
    for (const auto& c : cases)
        EXPECT_EQ(follows_in_window(c.scheme, c.host, c.port, c.typed), c.follows) << c.scheme << "://" << c.host;
}
