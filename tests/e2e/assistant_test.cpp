// The assistant in the real program: from the Today page the assistant button opens the AI
// modal, a message goes to the development cloud service and its reply streams into the chat.
#include <gtest/gtest.h>

#include <QProcess>
#include <QDateTime>
#include <QProcessEnvironment>

#include "cloud_service.h"
#include "harness.h"

using namespace e2e;

namespace {

// Polls a page expression until it is true.
bool page_until(Program& program, const std::string& expression, int timeout_ms) {
    return wait_until(
        [&] {
            auto value = program.evaluate("Boolean(" + expression + ")", 5000);
            return value && value->is_boolean() && value->get<bool>();
        },
        timeout_ms);
}

bool click(Program& program, const std::string& selector) {
    auto box =
        program.evaluate("(() => { const r = document.querySelector(" + norvanta::to_json_text(Json(selector)) +
                         ").getBoundingClientRect(); return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()");
    if (!box || !box->is_object()) return false;
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        if (!program.devtools(
                "Input.dispatchMouseEvent",
                Json{{"type", type}, {"x", (*box)["x"]}, {"y", (*box)["y"]}, {"button", "left"}, {"clickCount", 1}}))
            return false;
    }
    return true;
}

}  // namespace

TEST(EndToEnd, TheAssistantModalFromTodaySendsAMessageAndStreamsTheReply) {
    CloudService cloud;
    ASSERT_TRUE(cloud.start()) << "the development cloud service is not reachable on 127.0.0.1:5066";
    Sandbox sandbox;
    Program program(sandbox, {{}, {}});
    ASSERT_TRUE(program.attach()) << program.error_output();

    // A new account, signed in from the page itself (the session cookie is shared with the HTTP module).
    const std::string email =
        "window-assistant-" + std::to_string(QDateTime::currentMSecsSinceEpoch()) + "@example.test";
    auto status =
        program.evaluate(R"((async () => {
        const base = "http://127.0.0.1:5066/api/v1";
        const csrf = (await (await fetch(base + "/auth/csrf", { credentials: "include" })).json()).csrf_token;
        const res = await fetch(base + "/auth/register", {
          method: "POST", credentials: "include",
          headers: { "content-type": "application/json", "x-csrf-token": csrf },
          body: JSON.stringify({ email: )" +
                         norvanta::to_json_text(Json(email)) + R"(, password: "calm-pace-42", display_name: "Ada" }),
        });
        return res.status;
      })())");
    ASSERT_TRUE(status.has_value());
    ASSERT_EQ(*status, Json(201));

    program.evaluate("location.assign('/today'), true");
    ASSERT_TRUE(page_until(program, "location.pathname === '/today' && document.querySelector('#aiFabDesktop')", 30000))
        << program.error_output();

    ASSERT_TRUE(click(program, "#aiFabDesktop"));
    ASSERT_TRUE(page_until(program,
                           "(() => { const i = document.querySelector('[data-testid=chat-input]'); return i && "
                           "i.offsetParent && !i.disabled; })()",
                           15000));
    ASSERT_TRUE(click(program, "[data-testid=chat-input]"));
    ASSERT_TRUE(program.devtools("Input.insertText", Json{{"text", "Help me plan the afternoon"}}));
    ASSERT_TRUE(program.devtools(
        "Input.dispatchKeyEvent",
        Json{{"type", "keyDown"}, {"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13}, {"text", "\r"}}));
    program.devtools("Input.dispatchKeyEvent",
                     Json{{"type", "keyUp"}, {"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13}});

    ASSERT_TRUE(page_until(
        program,
        "[...document.querySelectorAll('[data-testid=chat-assistant-message]')].some(m => m.textContent.includes('Help "
        "me plan the afternoon') && m.textContent.includes('check in with me'))",
        30000))
        << program.error_output();
    auto streaming = program.evaluate("document.querySelectorAll('[data-testid=chat-streaming-reply]').length");
    ASSERT_TRUE(streaming.has_value());
    EXPECT_EQ(*streaming, Json(0));
    auto user =
        program.evaluate("[...document.querySelectorAll('[data-testid=chat-user-message]')].map(m => m.textContent)");
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(*user, Json::array({"Help me plan the afternoon"}));
}
