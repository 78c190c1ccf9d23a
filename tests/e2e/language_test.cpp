// The interface's language in the real program's window, against the development cloud service:
// a person who chose a language sees every main page in it after a full page load (the navigation
// links are full loads), the assistant's welcome included; a system language adopted on a fresh
// window gives way to the language stored in the account; a short password on the registration
// page gets the page's own message in the page's language; a page in any language but Chinese
// shows no Chinese character. With NORVANTA_E2E_SCREENSHOTS set to a folder, every main page is
// photographed at 1280x800 and 390x844 in every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "in_window.h"

using namespace e2e;

class LanguageInWindow : public InWindow, public ::testing::WithParamInterface<const char*> {};

namespace {

Json read_catalog(const std::string& locale) {
    std::ifstream in(std::string(NORVANTA_SOURCE_DIR) + "/web/i18n/" + locale + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return norvanta::parse_json(text.str()).value_or(Json::object());
}

// The text of a dotted key in a locale's catalog, English filling a gap.
std::string message(const std::string& locale, const std::string& dotted) {
    for (const std::string& source : {locale, std::string("en-US")}) {
        Json node = read_catalog(source);
        std::stringstream path(dotted);
        std::string segment;
        bool found = true;
        while (std::getline(path, segment, '.')) {
            if (!node.is_object() || !node.contains(segment)) {
                found = false;
                break;
            }
            node = node[segment];
        }
        if (found && node.is_string()) return node.get<std::string>();
    }
    return dotted;
}

struct MainPage {
    const char* name;
    const char* path;
    const char* title_key;  // the text of the page's heading ("{total}" stands for a count)
    bool navigation;        // the navigation and the assistant button are on the page
};

const MainPage kMainPages[] = {
    {"today", "/today", "TodayPage.timeline.today", true},
    {"tasks", "/tasks", "TasksPage.title", true},
    {"inbox", "/inbox", "Inbox.taskTabs.inbox", true},
    {"focus", "/focus", "FocusPage.hero.focusingFallback", false},
    {"review", "/review", "ReviewPage.title", true},
    {"settings", "/settings", "SettingsPage.title", true},
    {"local-runtime", "/settings/local-runtime", "LocalRuntime.page.title", true},
};

// True once the page's heading reads `text`, a "{total}" in it standing for any count.
std::string heading_reads(const std::string& text) {
    return "(() => { const t = document.querySelector('[data-testid=page-title]')?.textContent ?? '';"
           " const [a, b] = " +
           js_string(text) +
           ".split('{total}');"
           " return b === undefined ? t === a : t.length >= a.length + b.length && t.startsWith(a) &&"
           " t.endsWith(b) && /^\\d+$/.test(t.slice(a.length, t.length - b.length)); })()";
}

std::string body_has(const std::string& text) { return "document.body.innerText.includes(" + js_string(text) + ")"; }

// True while no Chinese character is on the page (a person who chose another language sees none).
constexpr const char* kNoChinese = "!/[\\u3400-\\u9fff]/.test(document.body.innerText)";

// Pages outside the navigation whose own texts once were Chinese only, with a text each shows.
struct OtherPage {
    const char* path;
    const char* text_key;
};
const OtherPage kOtherPages[] = {
    {"/welcome", "WelcomePage.enter"},
    {"/companion", "CompanionPage.tabs.records"},
    {"/companion-bak", "CompanionPage.variant.heading"},
};

}  // namespace

TEST_P(LanguageInWindow, EveryMainPageSpeaksTheChosenLanguageAfterAFullLoad) {
    const std::string locale = GetParam();
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-language");
    ASSERT_TRUE(
        seed(Json{{"users", Json::array({seed_account(email, locale)})},
                  {"tasks", Json::array({{{"user", email}, {"title", "Water the plants"}, {"status", "active"}}})}},
             "tasks"));

    ASSERT_TRUE(launch_signed_in(email, locale));
    Program& program = this->program();
    const std::string folder = screenshot_folder();

    for (const MainPage& page : kMainPages) {
        SCOPED_TRACE(page.path);
        ASSERT_TRUE(set_window_size(program, 1280, 800));
        ASSERT_TRUE(open_page(program, page.path)) << program.error_output();
        EXPECT_TRUE(page_true(program, heading_reads(message(locale, page.title_key)), 20000))
            << "heading: " << page_text(program, "[data-testid=page-title]");
        if (locale != "zh-CN") EXPECT_TRUE(page_true(program, kNoChinese, 5000)) << page_text(program, "body");
        if (page.navigation) {
            EXPECT_TRUE(page_true(program, body_has(message(locale, "DesktopSidebar.nav.inbox")), 10000));
            // Every main page with the navigation carries the assistant button, in both places.
            EXPECT_TRUE(page_true(
                program, "!!document.querySelector('#aiFabDesktop') && !!document.querySelector('#aiFabMobile')",
                10000));
        }
        if (!folder.empty())
            for (auto [width, height] : kShotSizes)
                EXPECT_TRUE(shoot(program, width, height, shot_path(folder, page.name, locale, width, height)));
    }

    for (const OtherPage& page : kOtherPages) {
        SCOPED_TRACE(page.path);
        ASSERT_TRUE(open_page(program, page.path)) << program.error_output();
        EXPECT_TRUE(page_true(program, body_has(message(locale, page.text_key)), 20000)) << page_text(program, "body");
        if (locale != "zh-CN") EXPECT_TRUE(page_true(program, kNoChinese, 5000)) << page_text(program, "body");
    }

    // The assistant's welcome, in a page life that started with a full load.
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(open_page(program, "/today"));
    ASSERT_TRUE(wait_for(program, "document.querySelector('#aiFabDesktop')", 30000));
    pause(500);
    ASSERT_TRUE(mouse_click(program, "#aiFabDesktop"));
    const std::string welcome = message(locale, "ChatPanel.welcome");
    EXPECT_TRUE(page_true(program,
                          "[...document.querySelectorAll('[data-testid=chat-assistant-message]')]"
                          ".some(e => e.textContent.trim() === " +
                              js_string(welcome) + ")",
                          20000))
        << page_text(program, "[data-testid=chat-messages]");
    if (!folder.empty())
        for (auto [width, height] : kShotSizes)
            EXPECT_TRUE(shoot(program, width, height, shot_path(folder, "assistant", locale, width, height)));
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageInWindow, ::testing::ValuesIn(kLocales),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST_F(LanguageInWindow, TheStoredLanguageWinsOverAnAdoptedSystemLanguage) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-language-stored");
    ASSERT_TRUE(seed(Json{{"users", Json::array({seed_account(email, "zh-CN")})}}));

    // A fresh window on a French system: the interface adopts French before anyone signs in.
    ASSERT_TRUE(launch({{}, {{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}, {"LANGUAGE", "fr_FR"}}}));
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/login/"));
    ASSERT_TRUE(page_true(program, "document.cookie.includes('norvanta-ui-locale=fr-FR')", 20000))
        << program.evaluate("document.cookie").value_or(Json());
    ASSERT_TRUE(wait_for_react(program, "[data-testid=login-submit]", 30000));
    ASSERT_TRUE(control("DELETE", "/requests"));
    ASSERT_TRUE(fill(program, "#login-email", email));
    ASSERT_TRUE(fill(program, "#login-password", kSeedPassword));
    ASSERT_TRUE(click(program, "[data-testid=login-submit]"));
    ASSERT_TRUE(page_true(program, "location.pathname === '/today'", 30000));

    // The account's Chinese is put in effect and kept, on every later full load.
    EXPECT_TRUE(page_true(program, "document.cookie.includes('norvanta-ui-locale=zh-CN')", 20000))
        << program.evaluate("document.cookie").value_or(Json());
    ASSERT_TRUE(open_page(program, "/inbox"));
    EXPECT_TRUE(page_true(program, heading_reads(message("zh-CN", "Inbox.taskTabs.inbox")), 20000))
        << page_text(program, "[data-testid=page-title]");
    // Nothing wrote the adopted French over the account's language.
    const auto log = control("GET", "/requests");
    ASSERT_TRUE(log);
    for (const auto& request : (*log)["requests"])
        EXPECT_FALSE(request.value("method", "") == "PATCH" &&
                     request.value("path", "").find("/settings/preferences") != std::string::npos)
            << request.dump();
}

TEST_F(LanguageInWindow, AShortPasswordGetsTheRegistrationPagesOwnMessage) {
    ASSERT_TRUE(start_cloud());
    ASSERT_TRUE(launch());
    Program& program = this->program();
    for (const std::string locale : {"en-US", "zh-CN"}) {
        SCOPED_TRACE(locale);
        program.evaluate("localStorage.setItem('kelvra-app-web:pre-auth-locale:v1', " + js_string(locale) +
                         "); document.cookie = 'norvanta-ui-locale=" + locale + "; path=/'; true");
        ASSERT_TRUE(open_page(program, "/register/"));
        ASSERT_TRUE(wait_for_react(program, "[data-testid=register-submit]", 30000));
        ASSERT_TRUE(fill(program, "#register-name", "Ann"));
        ASSERT_TRUE(fill(program, "#register-email", unique_email("window-short-password")));
        ASSERT_TRUE(fill(program, "#register-password", "abc1"));
        ASSERT_TRUE(fill(program, "#register-confirm", "abc1"));
        // The person's own click: the engine would block a form it finds invalid right here.
        ASSERT_TRUE(mouse_click(program, "[data-testid=register-submit]"));
        EXPECT_TRUE(page_true(program,
                              "document.querySelector('[data-testid=register-error]')?.textContent === " +
                                  js_string(message(locale, "AuthRegister.errors.passwordTooShort")),
                              10000))
            << page_text(program, "[data-testid=register-error]");
        EXPECT_EQ(page_path(program).rfind("/register", 0), 0u);
    }
}
