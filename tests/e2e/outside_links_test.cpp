// Addresses the window does not show: a new window the page asks for on a person's action
// (`window.open`, a link with a target) goes to the system's opener for http, https, mailto and tel,
// opens nothing for any other scheme, and never opens inside the program. The system's opener is a stand-in `xdg-open`
// first on PATH that writes down what it is given.
#include <gtest/gtest.h>

#include <algorithm>

#include "in_window.h"
#include "stand_in_opener.h"

using namespace e2e;

class OutsideLinks : public InWindow {};

TEST_F(OutsideLinks, TheCrisisPagesInstitutionButtonReachesTheSystemOpenerOnce) {
    ASSERT_TRUE(start_cloud());
    StandInOpener opener(sandbox());
    ASSERT_TRUE(launch({{}, {opener.path_entry()}}));
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/crisis"));
    ASSERT_TRUE(wait_for_react(program, "[data-testid=crisis-institution]", 30000));
    ASSERT_TRUE(mouse_click(program, "[data-testid=crisis-institution]"));
    ASSERT_TRUE(wait_until([&] { return !opener.log().empty(); }, 15000)) << program.error_output();
    pause(1500);
    const std::string log = opener.log();
    EXPECT_EQ(log.rfind("https://", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(page_path(program), "/crisis");
    EXPECT_EQ(page_targets(program), 1);
    // The page as it stays after the click, when pictures are asked for.
    if (const std::string folder = screenshot_folder(); !folder.empty()) {
        for (auto [width, height] : {std::pair{1280, 800}, std::pair{390, 844}})
            EXPECT_TRUE(
                shoot(program, width, height, shot_path(folder, "crisis-after-institution", "zh-CN", width, height)));
    }
}

TEST_F(OutsideLinks, NewWindowsGoOutsideOnlyForOpenableSchemes) {
    StandInOpener opener(sandbox());
    ASSERT_TRUE(launch({{}, {opener.path_entry()}}));
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/welcome"));
    const std::string home = page_path(program);
    struct Case {
        std::string how;
        std::string opened;  // the opener's line, "" for nothing
    };
    const std::string link = "(() => { const a = document.createElement('a'); a.target = '_blank'; a.href = ";
    const std::string click = "; document.body.appendChild(a); a.click(); a.remove(); })()";
    for (const Case& c : {
             Case{"window.open('https://example.org/help?q=1', '_blank', 'noopener')", "https://example.org/help?q=1"},
             Case{"window.open('mailto:care@example.org')", "mailto:care@example.org"},
             Case{link + "'http://example.org/a'" + click, "http://example.org/a"},
             Case{link + "'tel:+4930123456'" + click, "tel:+4930123456"},
             Case{"window.open('javascript:alert(1)')", ""},
             Case{"window.open('file:///etc/passwd')", ""},
             Case{link + "'javascript:void(document.title=1)'" + click, ""},
             Case{link + "'file:///etc/hostname'" + click, ""},
             Case{"window.open('data:text/html,<p>x</p>')", ""},
         }) {
        const std::string before = opener.log();
        ASSERT_TRUE(evaluate_as_user(program, c.how + "; true")) << c.how;
        if (!c.opened.empty())
            ASSERT_TRUE(wait_until([&] { return opener.log().size() > before.size(); }, 10000)) << c.how;
        pause(c.opened.empty() ? 1500 : 500);
        EXPECT_EQ(opener.log().substr(before.size()), c.opened.empty() ? "" : c.opened + "\n") << c.how;
        EXPECT_EQ(page_targets(program), 1) << c.how;
        EXPECT_EQ(page_path(program), home) << c.how;
    }
    EXPECT_EQ(program.invoke("greet", {{"name", "Ada"}}),
              (Json{{"ok", true}, {"value", "Hello, Ada! Welcome to Norvanta!"}}));
}

TEST_F(OutsideLinks, SettingsPrivacyPolicyShowsTheAppsOwnPageInTheWindow) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("outside-links");
    ASSERT_TRUE(seed(Json{{"users", Json::array({seed_account(email, "en-US")})}}));
    StandInOpener opener(sandbox());
    ASSERT_TRUE(launch_signed_in(email, "en-US", {{}, {opener.path_entry()}}));
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/settings"));
    const std::string privacy = "[data-testid=general-section] button";
    ASSERT_TRUE(wait_for_react(program, privacy, 30000));
    EXPECT_EQ(page_text(program, privacy), "Privacy policy");
    program.evaluate("document.querySelector(" + js_string(privacy) + ").scrollIntoView({block: 'center'}); true");
    ASSERT_TRUE(mouse_click(program, privacy));
    // "/privacy" is a page of the app itself: the window shows it, nothing else opens.
    ASSERT_TRUE(wait_for(program, "location.pathname.replace(/\\/$/, '') === '/privacy'", 20000))
        << page_path(program) << program.error_output();
    EXPECT_TRUE(wait_for(program, "document.title === 'Privacy Policy | Norvanta'", 20000));
    EXPECT_EQ(page_targets(program), 1);
    EXPECT_EQ(opener.log(), "");
}
