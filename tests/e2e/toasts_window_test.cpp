// Toasts, the assistant modal and the interface's language in the real program's window, against
// the development cloud service: two reminder toasts both close on their own after the action of
// one was used by the mouse or by the keyboard; at 390, 700 and 1280 px no toast lies over "Load
// more", the quick timer, the assistant button or the open modal's controls, and a long address
// keeps a reminder's action inside it; Escape closes the modal and the focus goes back to the
// assistant button, and the timer dial is reached with Tab and set with the arrow keys; in each
// language the toast area's name, its close button, `<html lang>` and a count of 1 and of 2 are
// that language's; on a phone a failed save in the inbox drawer keeps the typed text; Today, the
// full list, the inbox and a task page with their content show no serious axe-core finding.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <algorithm>

#include "in_window.h"

using namespace e2e;

class ToastsInWindow : public InWindow {};

namespace {

constexpr int kReminderToastMs = 12000;

// A reminder's toast is shown only to a window that has the focus; a window under the test
// display may not get it, so the page is told it has.
void keep_focus(Program& program) { program.evaluate("Document.prototype.hasFocus = () => true; true"); }

bool notify(const std::string& email, const std::string& title, const std::string& message,
            const std::string& task_id) {
    return control("POST", "/notify",
                   Json{{"email", email},
                        {"type", "task_reminder"},
                        {"title", title},
                        {"message", message},
                        {"payload", Json{{"task_id", task_id}}}})
        .has_value();
}

// The open toast showing `text`, as a page expression (undefined when there is none).
std::string toast_with(const std::string& text) {
    return "[...document.querySelectorAll('[data-testid=toast-area] > li')].find((li) => li.dataset.state === "
           "'open' && li.textContent.includes(" +
           js_string(text) + "))";
}

const std::string kOpenCount = "document.querySelectorAll('[data-testid=toast-area] > li[data-state=open]').length";

// Notes in the page when each toast opens and closes (by the page's own clock), from now on.
void record_toast_times(Program& program) {
    program.evaluate(R"JS((() => {
  if (window.__toastTimes) return true;
  const times = (window.__toastTimes = new Map());
  const look = () => {
    const now = performance.now();
    for (const li of document.querySelectorAll("[data-testid=toast-area] > li")) {
      const t = times.get(li) || { text: li.textContent };
      if (li.dataset.state === "open" && t.open === undefined) t.open = now;
      if (li.dataset.state !== "open" && t.open !== undefined && t.closed === undefined) t.closed = now;
      times.set(li, t);
    }
    for (const [li, t] of times) if (!li.isConnected && t.open !== undefined && t.closed === undefined) t.closed = now;
  };
  new MutationObserver(look).observe(document.documentElement, {
    subtree: true, childList: true, attributes: true, attributeFilter: ["data-state"],
  });
  look();
  return true;
})())JS");
}

// How long the toast showing `text` was open, in ms by the page's clock; -1 while it is open.
double toast_lifetime(Program& program, const std::string& text) {
    auto ms =
        program.evaluate("(() => { const t = [...window.__toastTimes.values()].find((t) => t.text.includes(" +
                         js_string(text) + ")); return t && t.closed !== undefined ? t.closed - t.open : -1; })()");
    return ms && ms->is_number() ? ms->get<double>() : -1;
}

// A toast closed on its own time: not before it, and no later than a margin that stretches with
// the machine's load (the page's timers run late on a busy machine, never early).
void expect_closed_on_time(Program& program, const std::string& text) {
    const int margin = scaled_ms(3000);
    const bool closed = page_true(program, "!" + toast_with(text), kReminderToastMs + margin);
    const double lifetime = toast_lifetime(program, text);
    EXPECT_TRUE(closed && lifetime >= kReminderToastMs - 100 && lifetime <= kReminderToastMs + margin)
        << text << ": open " << lifetime << " ms, its time " << kReminderToastMs << " ms, margin " << margin << " ms";
}

// Closes every open toast with its close button.
void close_all_toasts(Program& program) {
    program.evaluate(
        "document.querySelectorAll('[data-testid=toast-area] > li[data-state=open] [data-testid=toast-close]')"
        ".forEach((b) => b.click()); true");
    wait_for(program, kOpenCount + " === 0", 10000);
}

// Pushes a reminder showing `text` until the page's notification stream shows it as a toast (the
// stream connects some time after the page starts).
bool show_reminder(Program& program, const std::string& email, const std::string& task_id, const std::string& text) {
    for (int i = 0; i < 8; ++i) {
        if (!notify(email, "Reminder", text, task_id)) return false;
        if (wait_for(program, "!!" + toast_with(text), 8000)) return true;
    }
    return false;
}

// Waits for the page's notification stream (a first reminder shows), then closes that toast.
bool stream_ready(Program& program, const std::string& email, const std::string& task_id) {
    if (!show_reminder(program, email, task_id, "Stream check")) return false;
    close_all_toasts(program);
    return true;
}

// Marks the first element of `selector` for which `filter` (a function of the element) holds with
// data-pick=`name`; false when there is none.
bool pick(Program& program, const std::string& selector, const std::string& filter, const std::string& name) {
    auto done = program.evaluate("(() => { document.querySelectorAll('[data-pick=" + name +
                                 "]').forEach((e) => e.removeAttribute('data-pick')); const el = "
                                 "[...document.querySelectorAll(" +
                                 js_string(selector) + ")].find(" + filter +
                                 "); if (!el) return false; el.setAttribute('data-pick', " + js_string(name) +
                                 "); return true; })()");
    return done && *done == Json(true);
}

const std::string kShown = "(e) => e.getClientRects().length > 0";

bool press(Program& program, const std::string& key, int code, const std::string& text = {}) {
    Json down{{"type", text.empty() ? "rawKeyDown" : "keyDown"},
              {"key", key},
              {"code", key},
              {"windowsVirtualKeyCode", code}};
    if (!text.empty()) down["text"] = text;
    if (!program.devtools("Input.dispatchKeyEvent", down)) return false;
    return program
        .devtools("Input.dispatchKeyEvent",
                  Json{{"type", "keyUp"}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", code}})
        .has_value();
}

// The controls of `selectors` (the first shown match of each) whose centre is not theirs: each
// entry names the control and what the point hits instead. With `strict` false, only a toast
// over the control counts.
std::string kHitCheck = R"JS(((selectors, strict) => selectors.map((s) => {
  const el = [...document.querySelectorAll(s)].find((e) => e.getClientRects().length > 0);
  if (!el) return s + ": missing";
  const r = el.getBoundingClientRect();
  const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
  if (hit && (hit === el || el.contains(hit))) return "";
  if (!strict && !(hit && hit.closest("[data-testid=toast-area]"))) return "";
  return s + ": the centre hits " + (hit ? hit.outerHTML.slice(0, 120) : "nothing");
}).filter(Boolean)))JS";

std::string hit_check(const std::vector<std::string>& selectors, bool strict) {
    Json list = selectors;
    return kHitCheck + "(" + norvanta::to_json_text(list) + ", " + (strict ? "true" : "false") + ")";
}

// Waits until every control of `selectors` takes the point at its centre (the toast area moves
// frame by frame); the misses of the last look otherwise.
Json controls_free(Program& program, const std::vector<std::string>& selectors, bool strict = true) {
    const std::string check = hit_check(selectors, strict);
    page_true(program, check + ".length === 0", 15000);
    return program.evaluate(check).value_or(Json("page did not answer"));
}

std::string iso_days_ago(int days) {
    return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODate).toStdString();
}

Json person(const std::string& email, const std::string& locale, const Json& tasks) {
    return Json{{"users", Json::array({seed_account(email, locale, "default", {{"notification_enabled", true}})})},
                {"tasks", tasks}};
}

Json task(const std::string& email, const std::string& title, const std::string& status = "active") {
    return Json{{"user", email}, {"title", title}, {"status", status}};
}

std::string axe_source() {
    QFile file(QStringLiteral(NORVANTA_SOURCE_DIR "/web/node_modules/axe-core/axe.min.js"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// The serious and critical axe-core violations of the page as it is, one "rule: element" each.
Json axe_findings(Program& program, const std::string& source) {
    auto loaded = program.evaluate("!!window.axe");
    if (!loaded || *loaded != Json(true)) program.evaluate(source + "\n;true", 60000);
    return program
        .evaluate(
            "window.axe.run(document, { resultTypes: ['violations'] }).then((r) => r.violations"
            ".filter((v) => v.impact === 'serious' || v.impact === 'critical')"
            ".flatMap((v) => v.nodes.map((n) => v.id + ': ' + n.target.join(' '))))",
            60000)
        .value_or(Json("axe did not run"));
}

}  // namespace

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

TEST_F(ToastsInWindow, NoToastCoversLoadMoreTheTimerTheAssistantOrTheModalAtAnyWidth) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-toast-area");
    Json tasks = Json::array({task(email, "Water the plants")});
    for (int i = 1; i <= 60; ++i) tasks.push_back(task(email, "Finished errand " + std::to_string(i), "completed"));
    auto seeded = seed(person(email, "en-US", tasks), "tasks");
    ASSERT_TRUE(seeded);
    const std::string task_id = seeded_id(*seeded, "tasks");
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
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
            ASSERT_TRUE(wait_for(program,
                                 "document.querySelector('[data-testid=ai-helper-modal]')"
                                 ".getAttribute('aria-hidden') === 'false'"));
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
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(open_page(program, "/today"));
    ASSERT_TRUE(wait_for_react(program, "[data-testid=notification-bell]", 30000));
    keep_focus(program);
    ASSERT_TRUE(stream_ready(program, email, task_id)) << program.error_output();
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

TEST_F(ToastsInWindow, TheAssistantByKeyboardEscapeGivesTheFocusBackAndTheDialTakesArrows) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-assistant-keys");
    ASSERT_TRUE(seed(person(email, "en-US", Json::array({task(email, "Water the plants")})), "tasks"));
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(wait_for_react(program, "#aiFabDesktop", 30000));
    const std::string open =
        "document.querySelector('[data-testid=ai-helper-modal]').getAttribute('aria-hidden') === "
        "'false'";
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

struct LanguageCase {
    const char* locale;
    const char* region;
    const char* close;
    const char* one;
    const char* two;
};

const LanguageCase kLanguageCases[] = {
    {"en-US", "Notifications", "Close", "1 task is waiting from earlier", "2 tasks are waiting from earlier"},
    {"zh-CN", "通知", "关闭", "有 1 个之前的任务在等你", "有 2 个之前的任务在等你"},
    {"fr-FR", "Notifications", "Fermer", "1 tâche vous attend depuis avant", "2 tâches vous attendent depuis avant"},
    {"es-ES", "Notificaciones", "Cerrar", "1 tarea te espera de antes", "2 tareas te esperan de antes"},
};

TEST_F(ToastsInWindow, EachLanguageNamesTheToastsSetsHtmlLangAndCountsOneAndTwo) {
    ASSERT_TRUE(start_cloud());
    for (const auto& c : kLanguageCases) {
        SCOPED_TRACE(c.locale);
        next_run();
        const std::string email = unique_email(std::string("window-lang-") + c.locale);
        Json overdue = task(email, "Pay the electricity bill");
        overdue["scheduled_at"] = iso_days_ago(2);
        auto seeded = seed(person(email, c.locale, Json::array({overdue})), "tasks");
        ASSERT_TRUE(seeded);
        const std::string task_id = seeded_id(*seeded, "tasks");
        ASSERT_TRUE(launch_signed_in(email, c.locale));
        Program& program = this->program();
        ASSERT_TRUE(set_window_size(program, 1280, 800));
        const std::string alert = "document.querySelector('[data-testid=reschedule-alert]')?.textContent";
        EXPECT_TRUE(wait_for(program, alert + "?.includes(" + js_string(c.one) + ")", 30000))
            << program.evaluate(alert).value_or(Json()).dump();
        EXPECT_EQ(program.evaluate("document.documentElement.lang").value_or(Json()), Json(c.locale));
        EXPECT_EQ(program
                      .evaluate("document.querySelector('[data-testid=toast-area]').closest('[role=region]')"
                                ".getAttribute('aria-label')")
                      .value_or(Json()),
                  Json(c.region));
        ASSERT_TRUE(wait_for_react(program, "[data-testid=notification-bell]", 30000));
        keep_focus(program);
        ASSERT_TRUE(show_reminder(program, email, task_id, "Language check")) << program.error_output();
        EXPECT_EQ(program
                      .evaluate("(" + toast_with("Language check") +
                                ").querySelector('[data-testid=toast-close]').getAttribute('aria-label')")
                      .value_or(Json()),
                  Json(c.close));

        // A second overdue task: the count of 2 after a full load.
        Json more = task(email, "Renew the passport");
        more["scheduled_at"] = iso_days_ago(3);
        ASSERT_TRUE(seed(Json{{"tasks", Json::array({more})}}, "tasks"));
        ASSERT_TRUE(open_page(program, "/today"));
        EXPECT_TRUE(wait_for(program, alert + "?.includes(" + js_string(c.two) + ")", 30000))
            << program.evaluate(alert).value_or(Json()).dump();
        EXPECT_EQ(program.evaluate("document.documentElement.lang").value_or(Json()), Json(c.locale));

        // Pictures of the pages these texts are on, with NORVANTA_E2E_SCREENSHOTS set.
        if (const std::string folder = screenshot_folder(); !folder.empty()) {
            for (const std::string& path : std::vector<std::string>{"/today", "/tasks", "/inbox", "/task/" + task_id}) {
                ASSERT_TRUE(open_page(program, path));
                pause(2500);
                std::string name = "lang" + path.substr(0, path.find('/', 1));
                std::replace(name.begin(), name.end(), '/', '-');
                for (auto [width, height] : kShotSizes)
                    EXPECT_TRUE(shoot(program, width, height, shot_path(folder, name, c.locale, width, height)));
                ASSERT_TRUE(set_window_size(program, 1280, 800));
            }
        }
    }
}

TEST_F(ToastsInWindow, OnAPhoneAFailedDrawerSaveKeepsTheText) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-drawer-fail");
    ASSERT_TRUE(seed(Json{{"users", Json::array({seed_account(email, "en-US")})},
                          {"inbox", Json::array({{{"user", email}, {"content", "Buy a birthday card"}}})}}));
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 390, 844));
    ASSERT_TRUE(open_page(program, "/inbox"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=inbox-card]"));
    const std::string field = "[data-testid=inbox-drawer-content]";
    ASSERT_TRUE(wait_for(program, "document.querySelector(" + js_string(field) + ")"));
    ASSERT_TRUE(mouse_click(program, field));
    ASSERT_TRUE(program.evaluate("document.querySelector(" + js_string(field) + ").select(), true"));
    ASSERT_TRUE(program.devtools("Input.insertText", Json{{"text", "Buy a card and a stamp"}}));
    ASSERT_TRUE(
        control("POST", "/fail-next", Json{{"method", "PATCH"}, {"path", "/inbox/*"}, {"status", 503}, {"count", 10}}));

    ASSERT_TRUE(mouse_click(program, "[data-testid=inbox-drawer] [data-testid=inbox-detail-save]"));
    // The failure shows; the drawer and the typed text stay.
    EXPECT_TRUE(wait_for(program, "!!" + toast_with("Couldn't save this item"), 30000)) << program.error_output();
    EXPECT_EQ(program.evaluate("document.querySelector(" + js_string(field) + ")?.value").value_or(Json()),
              Json("Buy a card and a stamp"));

    // Once the service answers again, the same Save keeps the text.
    cloud_request("DELETE", "/__control/fail-next", "");
    ASSERT_TRUE(mouse_click(program, "[data-testid=inbox-drawer] [data-testid=inbox-detail-save]"));
    EXPECT_TRUE(wait_for(program, "!document.querySelector('[data-testid=inbox-drawer]')", 20000));
    ASSERT_TRUE(open_page(program, "/inbox"));
    EXPECT_TRUE(wait_for(program,
                         "document.querySelector('[data-testid=inbox-card-content]')?.textContent === "
                         "'Buy a card and a stamp'",
                         20000));
}

TEST_F(ToastsInWindow, SignedInPagesWithTheirContentHaveNoSeriousAxeFinding) {
    ASSERT_TRUE(start_cloud());
    const std::string source = axe_source();
    ASSERT_FALSE(source.empty()) << "axe-core is missing: run npm ci in web/";
    const std::string email = unique_email("window-axe");
    Json overdue = task(email, "Pay the electricity bill");
    overdue["scheduled_at"] = iso_days_ago(2);
    overdue["steps"] = Json::array({{{"title", "Open the bank app"}}, {{"title", "Check the amount"}}});
    Json tasks = Json::array({overdue, task(email, "Water the plants")});
    for (int i = 1; i <= 60; ++i) tasks.push_back(task(email, "Finished errand " + std::to_string(i), "completed"));
    Json body = person(email, "en-US", tasks);
    body["inbox"] = Json::array({{{"user", email}, {"content", "Buy a birthday card"}}});
    auto seeded = seed(body, "tasks");
    ASSERT_TRUE(seeded);
    const std::string task_id = seeded_id(*seeded, "tasks");
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
    Program& program = this->program();
    for (auto [width, height] : kShotSizes) {
        ASSERT_TRUE(set_window_size(program, width, height));
        for (const std::string& path : std::vector<std::string>{"/today", "/tasks", "/inbox", "/task/" + task_id}) {
            SCOPED_TRACE(path + " at " + std::to_string(width));
            ASSERT_TRUE(open_page(program, path));
            ASSERT_TRUE(wait_for_react(program, "#root button", 30000));
            if (path == "/tasks") {
                ASSERT_TRUE(wait_for(program,
                                     "[...document.querySelectorAll('button')].some((b) => /Completed \\(60\\)/"
                                     ".test(b.textContent))",
                                     30000));
                ASSERT_TRUE(pick(program, "button", "(b) => /Completed \\(60\\)/.test(b.textContent)", "completed"));
                ASSERT_TRUE(click(program, "[data-pick=completed]"));
                ASSERT_TRUE(wait_for(program, "document.querySelector('[data-testid=tasks-more-completed]')"));
            }
            pause(1500);
            EXPECT_EQ(axe_findings(program, source), Json::array());
        }
    }
}
