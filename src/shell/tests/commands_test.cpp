#include <gtest/gtest.h>

#include "shell/commands.h"
#include "shell/locale.h"
#include "state/app_state.h"
#include "test_support/fake_host.h"

using namespace norvanta;

namespace {

using testing_support::FakeHost;

Reply call(FakeHost& host, const std::string& name, Json args = Json::object()) {
    CommandRegistry registry;
    register_shell_commands(registry);
    const CommandBody* body = registry.find(name);
    EXPECT_NE(body, nullptr) << name;
    return (*body)(CommandCall{name, std::move(args)}, host);
}

}  // namespace

TEST(ShellCommands, SetThenGetAnswersTheParsedTag) {
    FakeHost host;
    struct Case {
        const char* given;
        const char* reply;
        const char* show;
        const char* quit;
    };
    const Case cases[] = {
        {"es", R"({"locale":"es-ES","ok":true})", "Mostrar ventana", "Salir"},
        {"zh_Hant_TW", R"({"locale":"zh-CN","ok":true})", "显示窗口", "退出"},
        {"fr_CA", R"({"locale":"fr-FR","ok":true})", "Afficher la fenetre", "Quitter"},
        {"pt-BR", R"({"locale":"en-US","ok":true})", "Show Window", "Quit"},
    };
    for (const auto& c : cases) {
        Reply reply = call(host, "set_shell_locale", {{"locale", c.given}});
        EXPECT_TRUE(reply.ok) << c.given;
        EXPECT_EQ(reply.json, c.reply);
        ASSERT_FALSE(host.menus.empty());
        EXPECT_EQ(host.menus.back(), std::make_pair(std::string(c.show), std::string(c.quit)));
        Reply get = call(host, "get_shell_locale");
        EXPECT_TRUE(get.ok);
        EXPECT_EQ(get.json, "\"" + std::string(shell_locale_tag(parse_shell_locale(c.given, ShellLocale::En))) + "\"");
    }
}

TEST(ShellCommands, Failures) {
    {
        FakeHost host;
        Reply reply = call(host, "set_shell_locale");
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.json,
                  "\"invalid args `locale` for command `set_shell_locale`: command set_shell_locale missing required "
                  "key locale\"");
        reply = call(host, "set_shell_locale", {{"locale", 3}});
        EXPECT_EQ(reply.json,
                  "\"invalid args `locale` for command `set_shell_locale`: invalid type: integer `3`, expected a "
                  "string\"");
    }
    {
        FakeHost host;
        host.app_state.shell_locale.poison_for_test();
        EXPECT_EQ(call(host, "set_shell_locale", {{"locale", "es"}}).json, "\"shell_locale_state_poisoned\"");
        EXPECT_EQ(call(host, "get_shell_locale").json, "\"shell_locale_state_poisoned\"");
        EXPECT_TRUE(host.menus.empty());
    }
    for (const char* error :
         {"shell_tray_not_found", "shell_tray_menu_build_failed:no menu", "shell_tray_menu_update_failed:gone"}) {
        FakeHost host;
        host.tray_error = error;
        Reply reply = call(host, "set_shell_locale", {{"locale", "es"}});
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.json, "\"" + std::string(error) + "\"");
        // The language and the tray labels stay in agreement.
        EXPECT_EQ(call(host, "get_shell_locale").json, "\"en-US\"");
    }
}
