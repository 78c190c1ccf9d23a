// The assistant in the real program: from the Today page the assistant button opens the AI
// modal, a message goes to the development cloud service and its reply streams into the chat.
#include <gtest/gtest.h>

#include "in_window.h"

using namespace e2e;

class AssistantInWindow : public InWindow {};

TEST_F(AssistantInWindow, TheModalFromTodaySendsAMessageAndStreamsTheReply) {
    ASSERT_TRUE(start_cloud());
    ASSERT_TRUE(launch());
    Program& program = this->program();

    // A new account, signed in from the page itself (the session cookie is shared with the HTTP module).
    const int status = register_in_page(program, unique_email("window-assistant"), "Ada");
    ASSERT_EQ(status, 201);

    program.evaluate("location.assign('/today'), true");
    ASSERT_TRUE(wait_for(program, "location.pathname === '/today' && document.querySelector('#aiFabDesktop')", 30000))
        << program.error_output();

    // The button's handler is there once React has taken it over; a click before that is lost.
    ASSERT_TRUE(wait_for_react(program, "#aiFabDesktop", 30000)) << program.error_output();
    ASSERT_TRUE(mouse_click(program, "#aiFabDesktop"));
    ASSERT_TRUE(wait_for(program,
                         "(() => { const i = document.querySelector('[data-testid=chat-input]'); return i && "
                         "i.offsetParent && !i.disabled; })()",
                         30000))
        << program.error_output();
    ASSERT_TRUE(mouse_click(program, "[data-testid=chat-input]"));
    ASSERT_TRUE(program.devtools("Input.insertText", Json{{"text", "Help me plan the afternoon"}}));
    ASSERT_TRUE(program.devtools(
        "Input.dispatchKeyEvent",
        Json{{"type", "keyDown"}, {"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13}, {"text", "\r"}}));
    program.devtools("Input.dispatchKeyEvent",
                     Json{{"type", "keyUp"}, {"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13}});

    ASSERT_TRUE(wait_for(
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
