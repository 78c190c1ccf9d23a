// Toasts close on their own time: two reminder toasts both close after the action of one was used
// by the mouse or by the keyboard.
#include "toasts_in_window.h"

using namespace e2e;
using namespace e2e::toasts_window;

TEST_F(ToastsInWindow, TwoRemindersBothCloseOnTimeAfterOneActionByMouseOrKeyboard) {
    ASSERT_TRUE(sign_in_seeded("window-toasts", [](const std::string& address) {
        return person(address, "en-US", Json::array({task(address, "Water the plants")}));
    }));
    ASSERT_TRUE(reminders_on_today());
    Program& program = this->program();
    record_toast_times(program);

    for (const std::string how : {"mouse", "keyboard"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(notify(email, "First reminder", "first by " + how, task_id));
        ASSERT_TRUE(notify(email, "Second reminder", "second by " + how, task_id));
        ASSERT_TRUE(
            wait_for(program, "!!" + toast_with("first by " + how) + " && !!" + toast_with("second by " + how), 30000));
        ASSERT_TRUE(pick(program, "[data-testid=toast-area] > li[data-state=open] button",
                         "(b) => b.textContent === 'Snooze 10 min' && b.closest('li').textContent.includes(" +
                             js_string("first by " + how) + ")",
                         "action"));
        if (how == "mouse") {
            ASSERT_TRUE(mouse_click(program, "[data-pick=action]"));
        } else {
            ASSERT_TRUE(program.evaluate("document.querySelector('[data-pick=action]').focus(), true"));
            ASSERT_TRUE(press(program, "Enter", 13, "\r"));
            ASSERT_TRUE(press(program, "Tab", 9));
        }
        EXPECT_TRUE(wait_for(program, "!" + toast_with("first by " + how), 10000));
        // The other one goes after its own time although the pointer or the focus stayed in the area.
        expect_closed_on_time(program, "second by " + how);
    }
    // A later toast closes by itself as well.
    ASSERT_TRUE(notify(email, "Later reminder", "a later one", task_id));
    ASSERT_TRUE(wait_for(program, "!!" + toast_with("a later one"), 30000));
    expect_closed_on_time(program, "a later one");
}
