// Addresses the window does not show: a new window or a navigation the page asks for on a person's
// action (`window.open`, a link, a script, a form) goes to the system's opener for http, https,
// mailto and tel, once per action; nothing opens for any other scheme, nothing without an action,
// and nothing opens inside the program. The system's opener is a stand-in `xdg-open` first on PATH
// that writes down what it is given; the person's clicks and keys come through the X server of the
// test's own display, as the window system delivers them.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>

#include "in_window.h"
#include "own_display.h"
#include "stand_in_opener.h"

using namespace e2e;

class OutsideLinks : public InWindow {
protected:
    // The program on the display of the test's own, its opener the stand-in.
    ::testing::AssertionResult launch_here(const StandInOpener& opener) {
        if (!display_.ok()) return ::testing::AssertionFailure() << "no display of the test's own (Xvfb)";
        return launch({{}, {opener.path_entry(), display_.env_entry(), {"NORVANTA_LOG", "warn"}}});
    }

    // launch_here, on the welcome page; `home` is its path, for checking that the window stays there.
    ::testing::AssertionResult start_on_welcome(const StandInOpener& opener, std::string& home) {
        if (::testing::AssertionResult launched = launch_here(opener); !launched) return launched;
        if (!open_page(program(), "/welcome")) return ::testing::AssertionFailure() << "/welcome did not open";
        home = page_path(program());
        return ::testing::AssertionSuccess();
    }

    OwnDisplay display_;
};

namespace {

// A button in the page's corner that runs `window.__action()` when clicked, and counts its clicks
// in `window.__clicks`.
bool add_action_button(Program& program) {
    return program.evaluate(R"JS((() => {
      const b = document.createElement('button');
      b.id = 'act';
      b.textContent = 'act';
      b.style = 'position:fixed;left:20px;top:20px;width:120px;height:48px;z-index:2147483647';
      window.__clicks = 0;
      b.addEventListener('click', () => { window.__clicks++; window.__action(); });
      document.body.appendChild(b);
      return true;
    })())JS") == Json(true);
}

// The page's ways to leave it for `url` (a JavaScript expression): a script's navigation, a
// script's click on a link, a form, a refresh, a new window.
std::vector<std::string> ways_to_leave(const std::string& url) {
    const std::string element = "(() => { const e = document.createElement(";
    return {
        "location.href = " + url,
        "location.assign(" + url + ")",
        "location.replace(" + url + ")",
        element + "'a'); e.href = " + url + "; document.body.appendChild(e); e.click(); e.remove(); })()",
        element + "'a'); e.href = " + url + "; e.target = '_top'; document.body.appendChild(e); e.click(); })()",
        element + "'form'); e.action = " + url + "; e.method = 'post'; document.body.appendChild(e); e.submit(); })()",
        element + "'form'); e.action = " + url + "; document.body.appendChild(e); e.requestSubmit(); })()",
        element + "'meta'); e.httpEquiv = 'refresh'; e.content = '0;url=' + " + url +
            "; document.head.appendChild(e); })()",
        "window.open(" + url + ")",
    };
}

}  // namespace

TEST_F(OutsideLinks, TheCrisisPagesInstitutionButtonReachesTheSystemOpenerOnce) {
    ASSERT_TRUE(start_cloud());
    StandInOpener opener(sandbox());
    ASSERT_TRUE(launch_here(opener));
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/crisis"));
    ASSERT_TRUE(wait_for_react(program, "[data-testid=crisis-institution]", 30000));
    ASSERT_TRUE(display_.click(program, "[data-testid=crisis-institution]"));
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
    std::string home;
    ASSERT_TRUE(start_on_welcome(opener, home));
    Program& program = this->program();
    ASSERT_TRUE(add_action_button(program));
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
        ASSERT_TRUE(program.evaluate("window.__action = () => { " + c.how + " }; true")) << c.how;
        ASSERT_TRUE(display_.click(program, "#act")) << c.how;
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
    ASSERT_TRUE(display_.ok());
    ASSERT_TRUE(launch_signed_in(email, "en-US", {{}, {opener.path_entry(), display_.env_entry()}}));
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

// Every way a page leaves the app, with no action of the person in the window: nothing opens.
// Neither does what only the engine takes for an action (script run as a user gesture, input
// sent through the debugging port), which the window never saw, nor a flood of 300 script
// navigations.
TEST_F(OutsideLinks, LeavingTheAppOpensNothingWithoutAnActionOfThePerson) {
    StandInOpener opener(sandbox());
    std::string home;
    ASSERT_TRUE(start_on_welcome(opener, home));
    Program& program = this->program();
    ASSERT_TRUE(program.evaluate("window.__stays = true"));
    // Each way reaches the window's check (its log line names the address turned down), one by one.
    auto turned_down = [&](const std::string& address) {
        return wait_until([&] { return program.error_output().find(": " + address + "\n") != std::string::npos; },
                          20000);
    };
    const std::size_t ways = ways_to_leave("''").size();
    for (std::size_t i = 0; i < ways; ++i) {
        const std::string address = "https://example.org/way-" + std::to_string(i);
        const std::string way = ways_to_leave("'" + address + "'")[i];
        ASSERT_TRUE(program.evaluate(way + "; true")) << way;
        // A new window without a gesture the engine refuses by itself.
        if (way.rfind("window.open", 0) != 0) ASSERT_TRUE(turned_down(address)) << way << program.error_output();
    }
    // What the engine counts as the person's, and the window does not.
    struct Gesture {
        std::string way;
        std::string address;  // "" where the engine may not ask the window
    };
    for (const Gesture& g : {
             Gesture{"location.href = 'https://example.org/gesture'", "https://example.org/gesture"},
             Gesture{"window.open('https://example.org/gesture-window')", "https://example.org/gesture-window"},
             Gesture{"location.href = 'mailto:care@example.org'", ""},
         }) {
        ASSERT_TRUE(evaluate_as_user(program, g.way + "; true")) << g.way;
        if (!g.address.empty()) ASSERT_TRUE(turned_down(g.address)) << g.way << program.error_output();
    }
    ASSERT_TRUE(add_action_button(program));
    ASSERT_TRUE(program.evaluate("window.__action = () => { location.href = 'https://example.org/devtools'; }; true"));
    ASSERT_TRUE(mouse_click(program, "#act"));
    ASSERT_TRUE(wait_for(program, "window.__clicks === 1"));
    ASSERT_TRUE(turned_down("https://example.org/devtools")) << program.error_output();
    // 300 script navigations (past 200 within 10 s the engine drops the rest itself).
    for (int round = 0; round < 30; ++round)
        ASSERT_TRUE(program.evaluate("for (let i = 0; i < 10; i++) location.href = 'https://example.org/script?" +
                                     std::to_string(round) + "-' + i; true"));
    ASSERT_TRUE(turned_down("https://example.org/script")) << program.error_output();
    // Late openings would show up here.
    pause(3000);
    EXPECT_EQ(opener.log(), "");
    EXPECT_EQ(program.evaluate("window.__stays === true"), Json(true));
    EXPECT_EQ(page_path(program), home);
    EXPECT_EQ(page_targets(program), 1);
}

// One click or key press of the person opens one outside address, however many times its handler
// leaves the app and in whatever ways; the next action opens the next one.
TEST_F(OutsideLinks, OneActionOfThePersonOpensOneOutsideAddress) {
    StandInOpener opener(sandbox());
    std::string home;
    ASSERT_TRUE(start_on_welcome(opener, home));
    Program& program = this->program();
    ASSERT_TRUE(add_action_button(program));
    std::string every_way;
    for (const std::string& way : ways_to_leave("'https://example.org/mixed'")) every_way += way + "; ";
    struct Case {
        std::string name;
        std::string action;
        std::string opened;  // the start of the one address opened
        bool by_key = false;
    };
    for (const Case& c : {
             Case{"50 navigations", "for (let i = 0; i < 50; i++) location.href = 'https://example.org/click?' + i",
                  "https://example.org/click?"},
             Case{"every way at once", every_way, "https://example.org/mixed"},
             Case{"50 navigations by key",
                  "for (let i = 0; i < 50; i++) location.assign('https://example.org/key?' + i)",
                  "https://example.org/key?", true},
             Case{"a telephone number", "location.href = 'tel:+4930123456'; location.href = 'tel:+4930123457'",
                  "tel:+49301234"},
         }) {
        const int before = opener.opened();
        const std::string clicks = program.evaluate("window.__clicks").value_or(Json(0)).dump();
        ASSERT_TRUE(program.evaluate("window.__action = () => { " + c.action + " }; true")) << c.name;
        if (c.by_key) {
            ASSERT_TRUE(program.evaluate("document.querySelector('#act').focus(); true")) << c.name;
            ASSERT_TRUE(display_.press_enter()) << c.name;
        } else {
            ASSERT_TRUE(display_.click(program, "#act")) << c.name;
        }
        ASSERT_TRUE(wait_for(program, "window.__clicks === " + clicks + " + 1")) << c.name;
        ASSERT_TRUE(wait_until([&] { return opener.opened() > before; }, 15000)) << c.name << program.error_output();
        // Late openings would show up here.
        pause(2000);
        const std::string log = opener.log();
        const std::size_t end = log.rfind('\n', log.size() - 2);
        const std::string last = log.substr(end == std::string::npos ? 0 : end + 1);
        EXPECT_EQ(opener.opened(), before + 1) << c.name << ": " << log;
        EXPECT_EQ(last.rfind(c.opened, 0), 0u) << c.name << ": " << log;
        EXPECT_EQ(page_path(program), home) << c.name;
        EXPECT_EQ(page_targets(program), 1) << c.name;
    }
}

// A key held down is one action however long it is held (the X server repeats it as a release and a
// press at the same instant, which can reach the window unmarked), and a modifier or lock key on its
// own is none: the page opens one address for the held key and nothing for the modifiers.
TEST_F(OutsideLinks, AHeldKeyIsOneActionAndAModifierAloneIsNone) {
    StandInOpener opener(sandbox());
    std::string home;
    ASSERT_TRUE(start_on_welcome(opener, home));
    Program& program = this->program();
    ASSERT_TRUE(add_action_button(program));
    // A click that opens nothing gives the window the keyboard (there is no window manager).
    ASSERT_TRUE(program.evaluate("window.__action = () => {}; true"));
    ASSERT_TRUE(display_.click(program, "#act"));
    ASSERT_TRUE(wait_for(program, "window.__clicks === 1"));
    // Each of the key's presses and repeats that reaches the page tries to open an address (a held
    // key presses a button once: its repeats are caught ahead of the page's own rule).
    ASSERT_TRUE(
        program.evaluate("window.__action = () => { location.href = 'https://example.org/held?' + "
                         "window.__clicks; }; addEventListener('keydown', e => { if (e.key === 'Enter') "
                         "{ window.__clicks++; window.__action(); } }, true);"
                         " document.querySelector('#act').focus(); true"));
    ASSERT_TRUE(display_.hold_key(XK_Return, 3000));
    ASSERT_TRUE(wait_for(program, "window.__clicks >= 6")) << program.evaluate("window.__clicks")->dump();
    ASSERT_TRUE(wait_until([&] { return opener.opened() >= 1; }, 15000)) << program.error_output();
    // Late openings would show up here.
    pause(2000);
    EXPECT_EQ(opener.log(), "https://example.org/held?2\n");

    // A modifier alone, then a navigation of a script: not opened.
    ASSERT_TRUE(program.evaluate("window.__action = () => {}; true"));
    const unsigned long modifiers[] = {XK_Shift_L,   XK_Control_L, XK_Alt_L,    XK_Super_L,
                                       XK_Caps_Lock, XK_Caps_Lock, XK_Num_Lock, XK_Num_Lock,
                                       XK_Control_R, XK_Shift_R,   XK_Meta_L,   XK_ISO_Level3_Shift};
    int pressed = 0;
    for (unsigned long keysym : modifiers) {
        // Keys the display's keyboard map lacks are passed over; most of them are there.
        if (!display_.press_key(keysym)) continue;
        ++pressed;
        const std::string address = "https://example.org/modifier-" + std::to_string(keysym);
        ASSERT_TRUE(program.evaluate("location.href = '" + address + "'; true"));
        ASSERT_TRUE(
            wait_until([&] { return program.error_output().find(": " + address + "\n") != std::string::npos; }, 20000))
            << address << program.error_output();
    }
    EXPECT_GE(pressed, 8);
    pause(1000);
    EXPECT_EQ(opener.log(), "https://example.org/held?2\n");
    EXPECT_EQ(page_path(program), home);
    EXPECT_EQ(page_targets(program), 1);
}

// A person's click on a link that opens a new window goes to the system's opener, and that uses the
// click up: a script's navigation or new window after it opens nothing more.
TEST_F(OutsideLinks, ALinksOpenerUsesUpItsClick) {
    StandInOpener opener(sandbox());
    std::string home;
    ASSERT_TRUE(start_on_welcome(opener, home));
    Program& program = this->program();
    struct Case {
        std::string name;
        std::string after;  // what the page runs once the link was clicked
        bool link_first;    // the link's address is the one opened
    };
    const Case cases[] = {
        {"a navigation after it", "setTimeout(() => { location.href = 'https://example.org/after-nav'; }, 300)", true},
        {"a new window after it", "setTimeout(() => { window.open('https://example.org/after-window'); }, 300)", true},
        {"a navigation in the same click", "location.href = 'https://example.org/same-click'", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string link = "https://example.org/link-" + std::to_string(++n);
        ASSERT_TRUE(program.evaluate(R"JS((() => {
          document.querySelector('#link')?.remove();
          const a = document.createElement('a');
          a.id = 'link';
          a.href = ')JS" + link + R"JS(';
          a.target = '_blank';
          a.textContent = 'link';
          a.style = 'position:fixed;left:20px;top:20px;width:120px;height:48px;display:block;z-index:2147483647';
          window.__linkClicks = 0;
          a.addEventListener('click', () => { window.__linkClicks++; )JS" +
                                     c.after + R"JS(; });
          document.body.appendChild(a);
          return true;
        })())JS"))
            << c.name;
        const int before = opener.opened();
        ASSERT_TRUE(display_.click(program, "#link")) << c.name;
        ASSERT_TRUE(wait_for(program, "window.__linkClicks === 1")) << c.name;
        ASSERT_TRUE(wait_until([&] { return opener.opened() > before; }, 15000)) << c.name << program.error_output();
        // Late openings would show up here.
        pause(2500);
        const std::string log = opener.log();
        EXPECT_EQ(opener.opened(), before + 1) << c.name << ": " << log;
        if (c.link_first) EXPECT_NE(log.find(link + "\n"), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(page_path(program), home) << c.name;
        EXPECT_EQ(page_targets(program), 1) << c.name;
    }
}
