// Toasts close on their own time: two reminder toasts both close after the action of one was used
// by the mouse or by the keyboard.
#include "toasts_in_window.h"

using namespace e2e;
using namespace e2e::toasts_window;

TEST_F(ToastsInWindow, TwoRemindersBothCloseOnTimeAfterOneActionByMouseOrKeyboard) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-toasts");
    auto seeded = seed(person(email, "en-US", Json::array({task(email, "Water the plants")})), "tasks");
    ASSERT_TRUE(seeded);
    const std::string task_id = seeded_id(*seeded, "tasks");
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(wait_for_react(program, "[data-testid=notification-bell]", 30000));
    keep_focus(program);
    ASSERT_TRUE(stream_ready(program, email, task_id)) << program.error_output();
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
