// Toasts and overlays by the keyboard: Escape closes the assistant modal and the focus goes back
// to the assistant button, and the timer dial is reached with Tab and set with the arrow keys; each
// overlay opened by the keyboard takes the focus, keeps Tab inside when it is modal, closes alone
// on Escape and gives the focus back.
#include "toasts_in_window.h"

using namespace e2e;
using namespace e2e::toasts_window;

TEST_F(ToastsInWindow, TheAssistantByKeyboardEscapeGivesTheFocusBackAndTheDialTakesArrows) {
    ASSERT_TRUE(sign_in_seeded("window-assistant-keys", [](const std::string& address) {
        return person(address, "en-US", Json::array({task(address, "Water the plants")}));
    }));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(wait_for_react(program, "#aiFabDesktop", 30000));
    const std::string open = "!!document.querySelector('[data-testid=ai-helper-dialog]')";
    const std::string fab_focused = "document.activeElement === document.querySelector('#aiFabDesktop')";

    // Opened by the keyboard, closed with Escape: the focus is back on the button.
    ASSERT_TRUE(program.evaluate("document.querySelector('#aiFabDesktop').focus(), true"));
    ASSERT_TRUE(press(program, "Enter", 13, "\r"));
    ASSERT_TRUE(wait_for(program, open));
    ASSERT_TRUE(press(program, "Escape", 27));
    EXPECT_TRUE(wait_for(program, "!(" + open + ")", 10000));
    EXPECT_TRUE(wait_for(program, fab_focused, 5000));

    // Opened by the mouse, a saved capture closes it: the focus is back on the button.
    ASSERT_TRUE(mouse_click(program, "#aiFabDesktop"));
    ASSERT_TRUE(wait_for(program, open));
    ASSERT_TRUE(click(program, "#tab-capture"));
    ASSERT_TRUE(wait_for(program,
                         "(() => { const i = document.querySelector('[data-testid=capture-input]'); "
                         "return !!i && i.getClientRects().length > 0; })()"));
    ASSERT_TRUE(mouse_click(program, "[data-testid=capture-input]"));
    ASSERT_TRUE(program.devtools("Input.insertText", Json{{"text", "Buy stamps"}}));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=capture-submit]"));
    EXPECT_TRUE(wait_for(program, "!(" + open + ")", 20000)) << program.error_output();
    EXPECT_TRUE(wait_for(program, fab_focused, 5000));

    // The dial: reached with Tab from the timer tab, set with the arrow keys.
    ASSERT_TRUE(mouse_click(program, "#aiFabDesktop"));
    ASSERT_TRUE(wait_for(program, open));
    ASSERT_TRUE(click(program, "#tab-timer"));
    ASSERT_TRUE(program.evaluate("document.querySelector('#tab-timer').focus(), true"));
    bool reached = false;
    for (int i = 0; i < 12 && !reached; ++i) {
        ASSERT_TRUE(press(program, "Tab", 9));
        reached = page_true(program, "document.activeElement?.id === 'dial'", 1000);
    }
    ASSERT_TRUE(reached);
    auto role = program.evaluate("document.activeElement.getAttribute('role')");
    EXPECT_EQ(role.value_or(Json()), Json("slider"));
    auto before = program.evaluate("Number(document.querySelector('#dial').getAttribute('aria-valuenow'))");
    ASSERT_TRUE(before && before->is_number());
    const int start = before->get<int>();
    ASSERT_TRUE(press(program, start < 60 ? "ArrowUp" : "ArrowDown", start < 60 ? 38 : 40));
    const int want = start < 60 ? start + 1 : start - 1;
    EXPECT_TRUE(wait_for(program,
                         "document.querySelector('#dial').getAttribute('aria-valuenow') === '" + std::to_string(want) +
                             "' && document.querySelector('#timerValue').textContent === '" + std::to_string(want) +
                             "'",
                         5000));
    ASSERT_TRUE(press(program, "Home", 36));
    EXPECT_TRUE(wait_for(program, "document.querySelector('#dial').getAttribute('aria-valuenow') === '0'", 5000));
}

TEST_F(ToastsInWindow, EachOverlayOpenedByTheKeyboardTakesKeepsAndGivesBackTheFocus) {
    ASSERT_TRUE(sign_in_seeded("window-overlay-keys", person_with_overlays));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(wait_for_react(program, "[data-testid=timeline-optimize]", 30000));
    keep_focus(program);

    // Opens the overlay `layer` with Enter on `opener`; the focus must be inside, stay inside for 25
    // presses of Tab when it is modal, and after Escape the overlay is gone, `beneath` (an overlay
    // under it) is still open and the focus is on `back_to`.
    const auto check = [&](const std::string& name, const std::string& opener, const std::string& layer, bool modal,
                           const std::string& back_to, const std::string& beneath = {}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(wait_for_react(program, opener, 30000));
        ASSERT_TRUE(program.evaluate("document.querySelector(" + js_string(opener) + ").focus(), true"));
        ASSERT_TRUE(press(program, "Enter", 13, "\r"));
        ASSERT_TRUE(wait_for(program, "!!document.querySelector(" + js_string(layer) + ")", 15000));
        EXPECT_TRUE(wait_for(program, kFocusInside + "(" + js_string(layer) + ")", 5000)) << name << ": focus outside";
        if (modal) {
            int outside = 0;
            for (int i = 0; i < 25; ++i) {
                ASSERT_TRUE(press(program, "Tab", 9));
                if (program.evaluate(kFocusInside + "(" + js_string(layer) + ")") != Json(true)) ++outside;
            }
            EXPECT_EQ(outside, 0) << name << ": Tab left the overlay";
        }
        ASSERT_TRUE(press(program, "Escape", 27));
        EXPECT_TRUE(wait_for(program, "!document.querySelector(" + js_string(layer) + ")", 10000));
        if (!beneath.empty())
            EXPECT_TRUE(page_true(program, "!!document.querySelector(" + js_string(beneath) + ")", 2000))
                << name << ": Escape closed the overlay beneath as well";
        EXPECT_TRUE(
            wait_for(program, "document.activeElement === document.querySelector(" + js_string(back_to) + ")", 5000))
            << name << ": the focus is on "
            << program.evaluate("document.activeElement?.outerHTML.slice(0, 120)").value_or(Json()).dump();
    };

    check("assistant", "#aiFabDesktop", "[data-testid=ai-helper-dialog]", true, "#aiFabDesktop");
    check("bell drop-down", "[data-testid=notification-bell]", "[data-testid=notification-dropdown]", false,
          "[data-testid=notification-bell]");
    // The list, opened from the drop-down's "View all" (gone with the drop-down): the focus goes to the bell.
    ASSERT_TRUE(program.evaluate("document.querySelector('[data-testid=notification-bell]').focus(), true"));
    ASSERT_TRUE(press(program, "Enter", 13, "\r"));
    check("bell list", "[data-testid=notification-view-all]", "[data-testid=notification-list-modal] [role=dialog]",
          true, "[data-testid=notification-bell]");
    check("avatar menu", "[data-testid=topbar-avatar]", "[data-testid=topbar-menu]", true,
          "[data-testid=topbar-avatar]");
    ASSERT_TRUE(pick(program, "[data-testid=row-menu-button]", kShown, "row-menu"));
    check("row menu", "[data-pick=row-menu]", "[data-testid=row-menu]", true, "[data-pick=row-menu]");
    check("arrange dialog", "[data-testid=timeline-optimize]", "#scheduleArrangeModal", true,
          "[data-testid=timeline-optimize]");

    // Inside the assistant: the setup notice's pop-over and an attachment's preview close alone.
    ASSERT_TRUE(open_assistant_with_picture(program));
    check("setup notice", "[data-testid=setup-notice-button]", "[data-testid=setup-notice]", false,
          "[data-testid=setup-notice-button]", "[data-testid=ai-helper-dialog]");
    check("attachment preview", kPreviewButton, "[data-testid=attachment-fullscreen] [role=dialog]", true,
          kPreviewButton, "[data-testid=ai-helper-dialog]");
    ASSERT_TRUE(press(program, "Escape", 27));
    ASSERT_TRUE(wait_for(program, "!document.querySelector('[data-testid=ai-helper-dialog]')"));

    // The achievement overlay, opened with Enter on its toast's action: the toast is gone when the
    // overlay closes, and the focus stays in the page rather than dropping to nothing.
    ASSERT_TRUE(push_notification(email, Json{{"type", "achievement_unlocked"},
                                              {"title", "Deep hour"},
                                              {"message", "Unlocked: Deep hour!"},
                                              {"payload", Json{{"achievement", Json{{"id", "focus_hour"},
                                                                                    {"type", "focus_minutes"},
                                                                                    {"title", "Deep hour"},
                                                                                    {"icon", "*"},
                                                                                    {"progress", 60},
                                                                                    {"target", 60},
                                                                                    {"unit", "minutes"},
                                                                                    {"accent_color", "sky"}}}}}}));
    ASSERT_TRUE(wait_for(program, "!!" + toast_with("Unlocked: Deep hour!"), 30000));
    ASSERT_TRUE(pick(program, "[data-testid=toast-area] button", "(b) => b.textContent === 'View'", "view"));
    const std::string overlay = "[data-testid=achievement-overlay] [role=dialog]";
    ASSERT_TRUE(program.evaluate("document.querySelector('[data-pick=view]').focus(), true"));
    ASSERT_TRUE(press(program, "Enter", 13, "\r"));
    ASSERT_TRUE(wait_for(program, "!!document.querySelector(" + js_string(overlay) + ")", 15000));
    EXPECT_TRUE(wait_for(program, kFocusInside + "(" + js_string(overlay) + ")", 5000));
    int outside = 0;
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(press(program, "Tab", 9));
        if (program.evaluate(kFocusInside + "(" + js_string(overlay) + ")") != Json(true)) ++outside;
    }
    EXPECT_EQ(outside, 0);
    ASSERT_TRUE(press(program, "Escape", 27));
    EXPECT_TRUE(wait_for(program, "!document.querySelector('[data-testid=achievement-overlay]')", 10000));
    EXPECT_TRUE(wait_for(program, "document.activeElement !== document.body", 5000));

    // On a phone an inbox item opens in a drawer from its card.
    ASSERT_TRUE(set_window_size(program, 390, 844));
    ASSERT_TRUE(open_page(program, "/inbox"));
    check("inbox drawer", "[data-testid=inbox-card-open]", "[data-testid=inbox-drawer] [role=dialog]", true,
          "[data-testid=inbox-card-open]");
}

// With a modal dialog open, F8 takes the focus to the toasts and back; a reminder's action and its
// close button are reached there with Tab and work, the dialog still open behind; Escape in the
// toasts closes the toast, not the dialog.
TEST_F(ToastsInWindow, F8ReachesTheToastsOverAModalAndEscapeThereClosesOnlyTheToast) {
    ASSERT_TRUE(sign_in_seeded("window-toast-f8", [](const std::string& address) {
        return person(address, "en-US", Json::array({task(address, "Water the plants")}));
    }));
    Program& program = this->program();
    for (const auto& [width, height] : {std::pair{1280, 800}, std::pair{390, 844}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ASSERT_TRUE(reminders_on_today(width, height));
        const std::string modal = "[data-testid=ai-helper-dialog]";
        const std::string open = "!!document.querySelector(" + js_string(modal) + ")";
        ASSERT_TRUE(pick(program, kFab, kShown, "fab") && mouse_click(program, "[data-pick=fab]"));
        ASSERT_TRUE(wait_for(program, open));
        ASSERT_TRUE(wait_for(program, kFocusInside + "(" + js_string(modal) + ")", 5000));
        ASSERT_TRUE(show_reminder(program, email, task_id, "Stretch your legs"));
        if (const std::string folder = screenshot_folder(); !folder.empty()) {
            pause(800);
            save_screenshot(program, folder + "/toast-over-modal-" + std::to_string(width) + ".png");
        }

        const std::string in_toasts = "!!document.activeElement?.closest('[data-testid=toast-area]')";
        ASSERT_TRUE(press(program, "F8", 119));
        EXPECT_TRUE(wait_for(program, in_toasts, 5000));
        // F8 again: back where the focus was, in the dialog.
        ASSERT_TRUE(press(program, "F8", 119));
        EXPECT_TRUE(wait_for(program, kFocusInside + "(" + js_string(modal) + ")", 5000));

        // In again; Tab reaches the reminder's Snooze, which works with the dialog open.
        ASSERT_TRUE(press(program, "F8", 119));
        bool on_snooze = false;
        for (int i = 0; i < 6 && !on_snooze; ++i) {
            ASSERT_TRUE(press(program, "Tab", 9));
            on_snooze =
                page_true(program, in_toasts + " && document.activeElement.textContent.includes('Snooze')", 1000);
        }
        ASSERT_TRUE(on_snooze);
        EXPECT_TRUE(page_true(program, open, 500));
        ASSERT_TRUE(press(program, "Enter", 13, "\r"));
        EXPECT_TRUE(wait_for(program, "!" + toast_with("Stretch your legs"), 10000));
        EXPECT_TRUE(page_true(program, open, 500)) << "the dialog closed";

        // Escape with the focus in the toasts closes the toast; the dialog stays and gets the focus.
        ASSERT_TRUE(show_reminder(program, email, task_id, "Drink some water"));
        ASSERT_TRUE(press(program, "F8", 119));
        ASSERT_TRUE(wait_for(program, in_toasts, 5000));
        ASSERT_TRUE(press(program, "Escape", 27));
        EXPECT_TRUE(wait_for(program, "!" + toast_with("Drink some water"), 10000));
        pause(500);
        EXPECT_TRUE(page_true(program, open, 500)) << "Escape in the toasts closed the dialog";
        EXPECT_TRUE(wait_for(program, kFocusInside + "(" + js_string(modal) + ")", 5000));
        ASSERT_TRUE(press(program, "Escape", 27));
        EXPECT_TRUE(wait_for(program, "!(" + open + ")", 10000));
    }
}
