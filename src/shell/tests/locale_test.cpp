#include <gtest/gtest.h>

#include <map>

#include "shell/locale.h"

using namespace norvanta;

TEST(ShellLocale, TagsAndLabels) {
    struct Case {
        ShellLocale locale;
        const char* tag;
        const char* show;
        const char* quit;
    };
    const Case cases[] = {
        {ShellLocale::En, "en-US", "Show Window", "Quit"},
        {ShellLocale::Zh, "zh-CN", "显示窗口", "退出"},
        {ShellLocale::Fr, "fr-FR", "Afficher la fenetre", "Quitter"},
        {ShellLocale::Es, "es-ES", "Mostrar ventana", "Salir"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell_locale_tag(c.locale), c.tag);
        EXPECT_EQ(tray_show_label(c.locale), c.show);
        EXPECT_EQ(tray_quit_label(c.locale), c.quit);
    }
}

TEST(ShellLocale, ParsesLanguageTexts) {
    struct Case {
        std::optional<std::string_view> text;
        ShellLocale expected;
    };
    const Case cases[] = {
        {"zh", ShellLocale::Zh},
        {"zh-Hans-CN", ShellLocale::Zh},
        {"ZH_tw", ShellLocale::Zh},
        {"Zh_Hant", ShellLocale::Zh},
        {"fr_CA", ShellLocale::Fr},
        {"FR", ShellLocale::Fr},
        {"es-419", ShellLocale::Es},
        {"  es\n", ShellLocale::Es},
        {"\u3000fr\u00a0", ShellLocale::Fr},  // Unicode white space is trimmed
        {"en-GB", ShellLocale::En},
        {"pt-BR", ShellLocale::En},
        {"z", ShellLocale::En},
        {"f", ShellLocale::En},
        {"zhx", ShellLocale::Zh},  // only the first two bytes count
        {"-zh", ShellLocale::En},
        {"\xc3\xa9s", ShellLocale::En},
        // Empty and blank texts take the system language (here: fr).
        {"", ShellLocale::Fr},
        {" \t ", ShellLocale::Fr},
        {std::nullopt, ShellLocale::Fr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_shell_locale(c.text, ShellLocale::Fr), c.expected) << c.text.value_or("<none>");
}

TEST(ShellLocale, SystemLanguageFromTheLocaleVariables) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        Env env;
        ShellLocale expected;
    };
    const Case cases[] = {
        {{}, ShellLocale::En},
        {{{"LANG", "fr_FR.UTF-8"}}, ShellLocale::Fr},
        {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, ShellLocale::Es},
        {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}, {"LC_ALL", "zh_CN.UTF-8"}}, ShellLocale::Zh},
        {{{"LANGUAGE", "es:fr"}, {"LC_ALL", "zh_CN.UTF-8"}}, ShellLocale::Es},
        {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "zh_TW"}}, ShellLocale::Zh},
        {{{"LANGUAGE", ":fr"}, {"LANG", "es_ES"}}, ShellLocale::Es},
        {{{"LANG", "C"}}, ShellLocale::En},
        {{{"LANG", "C.UTF-8"}}, ShellLocale::En},
        {{{"LANG", "   "}}, ShellLocale::En},
    };
    for (const auto& c : cases) {
        auto lookup = [&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(system_shell_locale(lookup), c.expected);
    }
}

TEST(ShellLocale, CurrentLocaleReportsAPoisonedLock) {
    AppState state(ShellLocale::Es);
    EXPECT_EQ(*current_shell_locale(state), ShellLocale::Es);
    state.shell_locale.poison_for_test();
    auto locale = current_shell_locale(state);
    ASSERT_FALSE(locale);
    EXPECT_EQ(locale.error(), "shell_locale_state_poisoned");
}
