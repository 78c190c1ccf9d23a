// Where toasts lie: at 390, 700 and 1280 px no toast lies over "Load more", the quick timer, the
// assistant button or the open modal's controls, and a long address keeps a reminder's action
// inside it; with each overlay open (the bell's list and drop-down, the arrange dialog, an
// attachment's preview over the assistant) and on the local runtime page, three toasts leave every
// control of the top layer free at 390, 700 and 1280 px and in a 390x500 window. A reminder of
// 10,000 characters over the open assistant at 640x400 and 390x500 stays within the window with
// its controls inside and leaves the assistant its room; "Load more" keeps the page and the focus.
#include "toasts_in_window.h"

using namespace e2e;
using namespace e2e::toasts_window;

namespace {

// Enter on the focused control, as a keyboard types it.
void press_key_typing(Program& program) { press(program, "Enter", 13, "\r"); }

}  // namespace

TEST_F(ToastsInWindow, NoToastCoversLoadMoreTheTimerTheAssistantOrTheModalAtAnyWidth) {
    ASSERT_TRUE(sign_in_seeded("window-toast-area", [](const std::string& address) {
        Json tasks = Json::array({task(address, "Water the plants")});
        for (int i = 1; i <= 60; ++i)
            tasks.push_back(task(address, "Finished errand " + std::to_string(i), "completed"));
        return person(address, "en-US", tasks);
    }));
    Program& program = this->program();
    const std::string fab = "[data-testid=ai-fab]";
    const std::string more = "[data-testid=tasks-more-completed]";
    const std::string folder = screenshot_folder();
    const std::pair<int, int> sizes[] = {{390, 844}, {700, 800}, {1280, 800}};

    // The full list: the failure toast of "Load more" against that button, the quick timer and the
    // assistant button.
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(open_page(program, "/tasks"));
    ASSERT_TRUE(wait_for(
        program, "[...document.querySelectorAll('button')].some((b) => /Completed \\(60\\)/.test(b.textContent))",
        30000));
    ASSERT_TRUE(pick(program, "button", "(b) => /Completed \\(60\\)/.test(b.textContent)", "completed"));
    ASSERT_TRUE(wait_for_react(program, "[data-pick=completed]"));
    ASSERT_TRUE(click(program, "[data-pick=completed]"));
    ASSERT_TRUE(wait_for(program, "document.querySelector(" + js_string(more) + ")"));
    for (auto [width, height] : sizes) {
        SCOPED_TRACE("tasks at " + std::to_string(width));
        ASSERT_TRUE(set_window_size(program, width, height));
        pause(500);
        // A running quick timer: the pill with its pause and stop buttons.
        if (!page_true(program, "!!document.querySelector('#stopBtn')", 500)) {
            ASSERT_TRUE(pick(program, fab, kShown, "fab"));
            ASSERT_TRUE(mouse_click(program, "[data-pick=fab]"));
            ASSERT_TRUE(wait_for(program, "!!document.querySelector('[data-testid=ai-helper-dialog]')"));
            ASSERT_TRUE(click(program, "#tab-timer"));
            ASSERT_TRUE(click_when_there(program, "[data-testid=quick-timer-start]"));
            ASSERT_TRUE(wait_for(program, "!!document.querySelector('#stopBtn')"));
        }
        // "Load more" where the toasts would show: low in the window, or high in a narrow one.
        program.evaluate("(() => { const r = document.querySelector(" + js_string(more) +
                         ").getBoundingClientRect(); scrollBy(0, " +
                         (width < 640 ? "r.top - 90" : "r.bottom - (innerHeight - 110)") + "); return true; })()");
        ASSERT_TRUE(control("POST", "/fail-next", Json{{"method", "GET"}, {"path", "/tasks"}, {"status", 503}}));
        ASSERT_TRUE(click(program, more));
        ASSERT_TRUE(wait_for(program, "!!" + toast_with("Couldn't load more tasks"), 30000));
        EXPECT_EQ(controls_free(program, {"#pauseBtn", "#stopBtn", fab}), Json::array());
        EXPECT_EQ(controls_free(program, {more}, false), Json::array());
        if (!folder.empty())
            EXPECT_TRUE(save_screenshot(program, shot_path(folder, "toasts-tasks", "en-US", width, height)));
        close_all_toasts(program);
    }

    // Today: reminders, one with a long address, against the assistant button and the open modal.
    const std::string address =
        "https://example.org/a/very/long/address/that/never/breaks/by/itself/"
        "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz";
    ASSERT_TRUE(reminders_on_today());
    for (auto [width, height] : sizes) {
        SCOPED_TRACE("today at " + std::to_string(width));
        ASSERT_TRUE(set_window_size(program, width, height));
        pause(500);
        ASSERT_TRUE(notify(email, "Check the shared link", "Open " + address + " before noon", task_id));
        ASSERT_TRUE(notify(email, "Second reminder", "Call the bank at " + std::to_string(width), task_id));
        ASSERT_TRUE(
            wait_for(program, "!!" + toast_with(address) + " && !!" + toast_with(std::to_string(width)), 30000));
        EXPECT_EQ(controls_free(program, {fab}), Json::array());

        // The long address wraps: the action stays inside its toast and the window.
        auto inside = program.evaluate("(() => { const li = " + toast_with(address) +
                                       "; const b = [...li.querySelectorAll('button')].find((x) => x.textContent "
                                       "=== 'Snooze 10 min'); const o = li.getBoundingClientRect(), r = "
                                       "b.getBoundingClientRect(); return r.left >= o.left && r.right <= o.right && "
                                       "r.top >= o.top && r.bottom <= o.bottom && o.left >= 0 && o.right <= "
                                       "innerWidth; })()");
        EXPECT_EQ(inside.value_or(Json()), Json(true));
        if (!folder.empty())
            EXPECT_TRUE(save_screenshot(program, shot_path(folder, "toasts-today", "en-US", width, height)));
        close_all_toasts(program);

        // With the assistant modal open, the toasts leave its close button, tabs, field and send button free.
        ASSERT_TRUE(pick(program, fab, kShown, "fab"));
        ASSERT_TRUE(mouse_click(program, "[data-pick=fab]"));
        ASSERT_TRUE(wait_for(program,
                             "(() => { const i = document.querySelector('[data-testid=chat-input]'); "
                             "return !!i && i.getClientRects().length > 0; })()",
                             30000));
        ASSERT_TRUE(notify(email, "Check the shared link", "Open " + address + " today", task_id));
        ASSERT_TRUE(notify(email, "Second reminder", "Modal at " + std::to_string(width), task_id));
        ASSERT_TRUE(wait_for(program, "!!" + toast_with("Modal at " + std::to_string(width)), 30000));
        EXPECT_EQ(controls_free(program, {"[data-testid=ai-helper-close]", "#tab-chat", "#tab-capture", "#tab-timer",
                                          "[data-testid=chat-input]", "[data-testid=chat-send]"}),
                  Json::array());
        if (!folder.empty())
            EXPECT_TRUE(save_screenshot(program, shot_path(folder, "toasts-modal", "en-US", width, height)));
        close_all_toasts(program);
        ASSERT_TRUE(click(program, "[data-testid=ai-helper-close]"));
    }
}

TEST_F(ToastsInWindow, ThreeToastsLeaveEveryControlOfTheTopLayerFree) {
    ASSERT_TRUE(sign_in_seeded("window-toast-layers", person_with_overlays));
    ASSERT_TRUE(reminders_on_today());
    Program& program = this->program();
    const std::string folder = screenshot_folder();
    const std::pair<int, int> sizes[] = {{390, 844}, {700, 800}, {1280, 800}, {390, 500}};
    const auto look = [&](const std::string& name, int width, int height) {
        EXPECT_EQ(covered_controls(program), Json::array()) << name;
        if (!folder.empty())
            EXPECT_TRUE(save_screenshot(program, shot_path(folder, "toasts-over-" + name, "en-US", width, height)));
        close_all_toasts(program);
    };
    for (auto [width, height] : sizes) {
        const std::string at = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(at);
        ASSERT_TRUE(set_window_size(program, width, height));
        pause(500);

        // The bell: a drop-down from 768 px on, the full list in a narrower window.
        ASSERT_TRUE(mouse_click(program, "[data-testid=notification-bell]"));
        if (width >= 768) {
            ASSERT_TRUE(wait_for(program, "!!document.querySelector('[data-testid=notification-view-all]')"));
            ASSERT_TRUE(three_toasts(program, email, task_id, "bell " + at));
            look("bell", width, height);
            ASSERT_TRUE(mouse_click(program, "[data-testid=notification-view-all]"));
        }
        // The list scrolled to its "Load more".
        const std::string load_more =
            "[...document.querySelectorAll('[data-testid=notification-list-modal] button')].find((b) => "
            "b.textContent === 'Load more')";
        ASSERT_TRUE(wait_for(program, "!!" + load_more, 30000));
        program.evaluate("(" + load_more + ").scrollIntoView({ block: 'end' }), true");
        ASSERT_TRUE(three_toasts(program, email, task_id, "list " + at));
        look("list", width, height);
        ASSERT_TRUE(press(program, "Escape", 27));
        ASSERT_TRUE(wait_for(program, "!document.querySelector('[data-testid=notification-list-modal]')"));

        // The arrange dialog with its plan.
        program.evaluate(
            "document.querySelector('[data-testid=timeline-optimize]').scrollIntoView({ block: 'center' }), true");
        ASSERT_TRUE(mouse_click(program, "[data-testid=timeline-optimize]"));
        ASSERT_TRUE(wait_for(program, "!!document.querySelector('[data-testid=arrange-confirm]')", 30000));
        ASSERT_TRUE(three_toasts(program, email, task_id, "arrange " + at));
        look("arrange", width, height);
        ASSERT_TRUE(press(program, "Escape", 27));
        ASSERT_TRUE(wait_for(program, "!document.querySelector('#scheduleArrangeModal')"));

        // An attachment's preview over the assistant modal.
        ASSERT_TRUE(open_assistant_with_picture(program));
        ASSERT_TRUE(mouse_click(program, kPreviewButton));
        ASSERT_TRUE(wait_for(program, "!!document.querySelector('[data-testid=attachment-fullscreen]')"));
        ASSERT_TRUE(three_toasts(program, email, task_id, "preview " + at));
        look("preview", width, height);
        ASSERT_TRUE(press(program, "Escape", 27));
        ASSERT_TRUE(wait_for(program, "!document.querySelector('[data-testid=attachment-fullscreen]')"));
        ASSERT_TRUE(press(program, "Escape", 27));
        ASSERT_TRUE(wait_for(program, "!document.querySelector('[data-testid=ai-helper-dialog]')"));

        // The local runtime page (no overlay): its sticky way back, the bottom bar, the assistant button.
        ASSERT_TRUE(three_toasts(program, email, task_id, "runtime " + at));
        ASSERT_TRUE(go_inside(program, "/settings/local-runtime"));
        ASSERT_TRUE(
            wait_for(program,
                     "[...document.querySelectorAll('header button')].some((b) => b.textContent.includes('Back to "
                     "settings'))",
                     30000));
        look("local-runtime", width, height);
        ASSERT_TRUE(go_inside(program, "/today"));
        ASSERT_TRUE(wait_for_react(program, "[data-testid=timeline-optimize]", 30000));
    }
}

// A failed organise reports itself in a toast; at phone widths that toast keeps clear of the
// Organise button that retries, which takes the retry at once, and the focus is not left on the body.
TEST_F(ToastsInWindow, AFailedOrganiseLeavesOrganiseFreeAndTheFocusOffTheBody) {
    ASSERT_TRUE(sign_in_seeded("window-organise-fail", [](const std::string& address) {
        return Json{{"users", Json::array({seed_account(address, "en-US")})},
                    {"inbox", Json::array({{{"user", address}, {"content", "Buy a birthday card"}},
                                           {{"user", address}, {"content", "Call Ana deadline friday"}}})}};
    }));
    Program& program = this->program();
    const std::string organise = "[data-testid=inbox-organize]";
    const std::string toast = toast_with("Couldn't organize");
    for (const auto& [width, height] : {std::pair{390, 844}, std::pair{390, 500}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ASSERT_TRUE(set_window_size(program, width, height));
        ASSERT_TRUE(open_page(program, "/inbox"));
        ASSERT_TRUE(click_when_ready(program, organise));
        ASSERT_TRUE(wait_for(program, "!!document.querySelector('[data-testid=inbox-organize-confirm]')"));
        ASSERT_TRUE(control("POST", "/fail-next", Json{{"method", "GET"}, {"path", "/inbox"}, {"status", 503}}));
        ASSERT_TRUE(mouse_click(program, "[data-testid=inbox-organize-confirm]"));
        ASSERT_TRUE(wait_for(program, "!!" + toast, 30000)) << program.error_output();
        EXPECT_TRUE(wait_for(program, "document.activeElement && document.activeElement !== document.body", 5000));
        // The button's centre is its own, not the toast's, once the area has settled.
        EXPECT_TRUE(wait_for(program,
                             "(() => { const b = document.querySelector(" + js_string(organise) +
                                 "); const r = b.getBoundingClientRect(); const hit = "
                                 "document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2); "
                                 "return !!hit && b.contains(hit); })()",
                             5000))
            << "the toast covers Organise";
        ASSERT_TRUE(mouse_click(program, organise));
        EXPECT_TRUE(wait_for(program, "!!document.querySelector('[data-testid=inbox-organize-confirm]')", 5000));
        close_all_toasts(program);
    }
}

TEST_F(ToastsInWindow, AVeryLongReminderStaysInsideTheWindowAndLeavesTheAssistantItsRoom) {
    ASSERT_TRUE(sign_in_seeded("window-toast-long", [](const std::string& address) {
        return person(address, "en-US", Json::array({task(address, "Water the plants")}));
    }));
    Program& program = this->program();
    std::string text;
    while (text.size() < 5000) text += "Water the plants on the balcony and the kitchen window sill. ";
    text += std::string(5000, 'x');
    for (auto [width, height] : {std::pair{640, 400}, std::pair{390, 500}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ASSERT_TRUE(reminders_on_today(width, height));
        ASSERT_TRUE(pick(program, kFab, kShown, "fab"));
        ASSERT_TRUE(mouse_click(program, "[data-pick=fab]"));
        ASSERT_TRUE(wait_for(program, "!!document.querySelector('[data-testid=ai-helper-dialog]')"));
        pause(600);
        const auto before =
            program.evaluate("document.querySelector('[data-testid=ai-helper-dialog]').getBoundingClientRect().height");
        ASSERT_TRUE(before && before->is_number());
        ASSERT_TRUE(notify_until_shown(program, email, task_reminder("Long reminder", text, task_id),
                                       "!!" + toast_with("Long reminder"), 8));
        pause(800);
        auto seen = program.evaluate(R"JS((() => {
  const li = [...document.querySelectorAll("[data-testid=toast-area] > li[data-state=open]")].find((l) =>
    l.textContent.includes("Long reminder"));
  const dialog = document.querySelector("[data-testid=ai-helper-dialog]").getBoundingClientRect();
  const shown = !!li && li.getClientRects().length > 0;
  const r = shown ? li.getBoundingClientRect() : null;
  const inside = !r || [...li.querySelectorAll("button")].every((b) => {
    const c = b.getBoundingClientRect();
    return c.top >= r.top - 1 && c.bottom <= r.bottom + 1 && c.top >= 0 && c.bottom <= innerHeight + 1;
  });
  return { shown, top: r ? r.top : 0, bottom: r ? r.bottom : 0, height: innerHeight, inside, dialog: dialog.height };
})())JS");
        ASSERT_TRUE(seen) << program.error_output();
        const Json& at = *seen;
        EXPECT_GE(at["top"].get<double>(), -1) << norvanta::to_json_text(at);
        EXPECT_LE(at["bottom"].get<double>(), at["height"].get<double>() + 1) << norvanta::to_json_text(at);
        EXPECT_EQ(at["inside"], Json(true)) << norvanta::to_json_text(at);
        EXPECT_GE(at["dialog"].get<double>() + 1, std::min(before->get<double>(), at["height"].get<double>() / 2))
            << norvanta::to_json_text(at);
        // Closed by the pointer, the toast leaves the focus where it was: in the assistant.
        if (at["shown"] == Json(true)) {
            program.evaluate("document.querySelector('[data-testid=chat-input]')?.focus(); true");
            ASSERT_TRUE(pick(program, "[data-testid=toast-area] > li[data-state=open] [data-testid=toast-close]",
                             kShown, "close"));
            ASSERT_TRUE(mouse_click(program, "[data-pick=close]"));
            EXPECT_TRUE(page_true(program,
                                  "!" + toast_with("Long reminder") +
                                      " && document.activeElement?.getAttribute('data-testid') === 'chat-input'",
                                  10000))
                << program.evaluate("document.activeElement?.outerHTML.slice(0, 120)").value_or(Json());
        }
        close_all_toasts(program);
        program.evaluate("document.querySelector('[data-testid=ai-helper-close]')?.click(); true");
    }
    EXPECT_TRUE(program.running()) << program.error_output();
}

TEST_F(ToastsInWindow, LoadMoreKeepsThePageWhereItWasAndTheFocusOnTheButtonOrTheFirstNewRow) {
    ASSERT_TRUE(sign_in_seeded("window-load-more", [](const std::string& address) {
        Json tasks = Json::array();
        for (int i = 1; i <= 120; ++i)
            tasks.push_back(task(address, "Finished errand " + std::to_string(i), "completed"));
        return person(address, "en-US", tasks);
    }));
    Program& program = this->program();
    const std::string more = "[data-testid=tasks-more-completed]";
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(open_page(program, "/tasks"));
    ASSERT_TRUE(wait_for(
        program, "[...document.querySelectorAll('button')].some((b) => /Completed \\(120\\)/.test(b.textContent))",
        30000));
    ASSERT_TRUE(pick(program, "button", "(b) => /Completed \\(120\\)/.test(b.textContent)", "completed"));
    ASSERT_TRUE(wait_for_react(program, "[data-pick=completed]"));
    ASSERT_TRUE(click(program, "[data-pick=completed]"));
    const std::string state =
        "(() => { const m = document.querySelector(" + js_string(more) +
        "); const a = document.activeElement; return { scroll: Math.round(document.scrollingElement.scrollTop),"
        " button: !!m && a === m, rows: document.querySelectorAll('[data-testid=timeline-row]').length,"
        " row: a?.closest('[data-testid=timeline-row]')?.textContent ?? null, more: !!m }; })()";
    // Twice: 50 more of 120 (the button stays), then the last 20 (the button goes).
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(wait_for(program, "!!document.querySelector(" + js_string(more) + ")"));
        program.evaluate("document.querySelector(" + js_string(more) + ").scrollIntoView({ block: 'center' }); true");
        pause(400);
        program.evaluate("document.querySelector(" + js_string(more) + ").focus(); true");
        const auto before = program.evaluate(state);
        ASSERT_TRUE(before);
        press_key_typing(program);
        ASSERT_TRUE(page_true(program,
                              "document.querySelectorAll('[data-testid=timeline-row]').length > " +
                                  std::to_string((*before)["rows"].get<int>()),
                              20000));
        pause(800);
        const auto after = program.evaluate(state);
        ASSERT_TRUE(after);
        EXPECT_LE(std::abs((*after)["scroll"].get<int>() - (*before)["scroll"].get<int>()), 2)
            << norvanta::to_json_text(*after);
        if ((*after)["more"] == Json(true)) EXPECT_EQ((*after)["button"], Json(true)) << norvanta::to_json_text(*after);
        else EXPECT_TRUE((*after)["row"].is_string()) << norvanta::to_json_text(*after);
    }
    EXPECT_TRUE(program.running()) << program.error_output();
}
