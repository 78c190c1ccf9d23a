// Calendar-access requests while the consent prompt is open wait for that one prompt: the rest of
// the program (its own commands, module commands, a second launch's link) keeps answering however
// many the page makes.
#include <gtest/gtest.h>

#include "desktop_windows.h"
#include "in_window.h"

using namespace e2e;

class CalendarAccessInWindow : public InWindow {};

TEST_F(CalendarAccessInWindow, RequestsBehindOneOpenPromptHoldUpNothingElse) {
    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_EQ(program.evaluate("window.__NORVANTA__.event.listen('deep-link://new-url', e => {"
                               " (window.__links = window.__links || []).push(e.payload[0]); }).then(() => true)"),
              Json(true));
    ASSERT_EQ(
        program.evaluate("(() => { window.__answers = []; for (let i = 0; i < 40; ++i)"
                         " window.__NORVANTA__.core.invoke('plugin:calendar-mirror|request_permission', {})"
                         ".then(v => window.__answers.push(v), e => window.__answers.push(e)); return true; })()"),
        Json(true));
    ASSERT_TRUE(wait_until([] { return window_titled("Calendar access"); }, 60000)) << program.error_output();

    EXPECT_EQ(program.invoke("greet", Json{{"name", "Ada"}}),
              (Json{{"ok", true}, {"value", "Hello, Ada! Welcome to Norvanta!"}}));
    EXPECT_EQ(program.invoke("plugin:calendar-mirror|get_permission_status"),
              (Json{{"ok", true}, {"value", {{"status", "default"}}}}));
    const std::string link = "norvanta://auth/desktop/callback?code=access";
    Finished second = run_to_end(sandbox(), {link}, {}, 60000);
    EXPECT_EQ(second.code, 0) << second.error_output;
    EXPECT_TRUE(wait_until([&] { return program.evaluate("window.__links || null") == Json::array({link}); }, 20000))
        << program.evaluate("window.__links || null").value_or(Json()).dump();
    // The requests still wait for the person's answer.
    EXPECT_EQ(program.evaluate("window.__answers.length"), Json(0));
}
