// Toasts, the assistant modal and the interface's language in the real program's window, against
// the development cloud service: two reminder toasts both close on their own after the action of
// one was used by the mouse or by the keyboard; at 390, 700 and 1280 px no toast lies over "Load
// more", the quick timer, the assistant button or the open modal's controls, and a long address
// keeps a reminder's action inside it; Escape closes the modal and the focus goes back to the
// assistant button, and the timer dial is reached with Tab and set with the arrow keys; in each
// language the toast area's name, its close button, `<html lang>` and a count of 1 and of 2 are
// that language's; on a phone a failed save in the inbox drawer keeps the typed text; Today, the
// full list, the inbox and a task page with their content show no serious axe-core finding. With
// each overlay open (the bell's list and drop-down, the arrange dialog, an attachment's preview
// over the assistant) and on the local runtime page, three toasts leave every control of the top
// layer free at 390, 700 and 1280 px and in a 390x500 window; each overlay opened by the keyboard
// takes the focus, keeps Tab inside when it is modal, closes alone on Escape and gives the focus back.
#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>

#include "axe_check.h"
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

// The controls of the top layer (the overlay opened last), or with no overlay open the page's fixed
// and sticky controls, whose centre lies under a toast: one entry each, naming the control; and
// every toast that does not lie wholly inside the window (and fewer than three toasts, which
// would make the look worth nothing). Each control is taken where it shows:
// clipped by the window and by every scrolling box around it.
const std::string kCoveredControls = R"JS((() => {
  const controls = "a[href], button, input, select, textarea, [role=menuitem], [role=menuitemradio], [role=tab], [role=switch], [role=slider], [tabindex='0']";
  const layers = [...document.querySelectorAll("[data-layer]")];
  const layer = layers[layers.length - 1];
  const pinned = (el) => { for (let p = el; p && p !== document.body; p = p.parentElement) { const pos = getComputedStyle(p).position; if (pos === "fixed" || pos === "sticky") return true; } return false; };
  const area = document.querySelector("[data-testid=toast-area]");
  const candidates = layer ? [...layer.querySelectorAll(controls)] : [...document.querySelectorAll(controls)].filter((el) => !area.contains(el) && pinned(el));
  const shown = (el) => {
    let r = el.getBoundingClientRect();
    let box = { l: Math.max(0, r.left), t: Math.max(0, r.top), r: Math.min(innerWidth, r.right), b: Math.min(innerHeight, r.bottom) };
    for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
      const s = getComputedStyle(p);
      if (s.overflowX === "visible" && s.overflowY === "visible") continue;
      const q = p.getBoundingClientRect();
      box = { l: Math.max(box.l, q.left), t: Math.max(box.t, q.top), r: Math.min(box.r, q.right), b: Math.min(box.b, q.bottom) };
    }
    return box.r > box.l && box.b > box.t ? box : null;
  };
  const name = (el) => el.getAttribute("data-testid") || el.getAttribute("aria-label") || el.textContent.trim().slice(0, 40) || el.outerHTML.slice(0, 60);
  const open = area.querySelectorAll("li[data-state=open]");
  if (open.length < 3) return ["only " + open.length + " toasts open"];
  const offScreen = [...open].map((li) => li.getBoundingClientRect())
    .filter((r) => r.top < 0 || r.bottom > innerHeight || r.left < 0 || r.right > innerWidth)
    .map((r) => "a toast outside the window at " + Math.round(r.top) + ".." + Math.round(r.bottom));
  return offScreen.concat(candidates.flatMap((el) => {
    const box = shown(el);
    if (!box) return [];
    const hit = document.elementFromPoint((box.l + box.r) / 2, (box.t + box.b) / 2);
    return hit && hit.closest("[data-testid=toast-area]") ? [name(el)] : [];
  }));
})())JS";

// Waits until no control of the top layer lies under a toast (the area moves once the layout has
// changed); the covered ones of the last look otherwise.
Json covered_controls(Program& program) {
    page_true(program, kCoveredControls + ".length === 0", 8000);
    return program.evaluate(kCoveredControls).value_or(Json("page did not answer"));
}

// Three reminders with `tag` in their text, shown as toasts.
bool three_toasts(Program& program, const std::string& email, const std::string& task_id, const std::string& tag) {
    for (int i = 1; i <= 3; ++i)
        if (!notify(email, "Reminder " + std::to_string(i), tag + " " + std::to_string(i), task_id)) return false;
    return wait_for(
        program, "!!" + toast_with(tag + " 1") + " && !!" + toast_with(tag + " 2") + " && !!" + toast_with(tag + " 3"),
        30000);
}

// A small PNG dropped on the chat composer: it is uploaded and shows as an attachment card.
const std::string kDropImage = R"JS((() => {
  const bytes = Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="), (c) => c.charCodeAt(0));
  const data = new DataTransfer();
  data.items.add(new File([bytes], "photo.png", { type: "image/png" }));
  document.querySelector("[data-testid=chat-input]").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  return true;
})())JS";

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
            EXPECT_EQ(axe_findings(program), Json::array());
        }
    }
}

namespace {

Json person_with_overlays(const std::string& email) {
    Json tasks = Json::array();
    for (int i = 1; i <= 3; ++i)
        tasks.push_back({{"user", email},
                         {"title", "Errand number " + std::to_string(i)},
                         {"must_do_today", true},
                         {"status", "active"},
                         {"steps", Json::array({{{"title", "First move " + std::to_string(i)}}})}});
    Json notifications = Json::array();
    for (int i = 1; i <= 30; ++i)
        notifications.push_back({{"user", email},
                                 {"type", "task_reminder"},
                                 {"title", "Earlier reminder " + std::to_string(i)},
                                 {"message", "Starts soon"}});
    Json body = person(email, "en-US", tasks);
    body["notifications"] = notifications;
    body["inbox"] = Json::array({{{"user", email}, {"content", "Buy a birthday card"}}});
    return body;
}

const std::string kFab = "[data-testid=ai-fab]";
const std::string kPreviewButton = "[aria-label='Open preview for photo.png']";

// The assistant modal open on its chat with the dropped picture's card in the composer.
::testing::AssertionResult open_assistant_with_picture(Program& program) {
    if (!pick(program, kFab, kShown, "fab") || !mouse_click(program, "[data-pick=fab]"))
        return ::testing::AssertionFailure() << "no assistant button";
    if (!wait_for(program,
                  "(() => { const i = document.querySelector('[data-testid=chat-input]'); "
                  "return !!i && i.getClientRects().length > 0; })()",
                  30000))
        return ::testing::AssertionFailure() << "the chat did not show";
    if (!page_true(program, "!!document.querySelector(" + js_string(kPreviewButton) + ")", 500))
        program.evaluate(kDropImage);
    // The card of the picture being uploaded gives way to the uploaded one's: wait for that.
    const std::string uploaded = "!!document.querySelector(" + js_string(kPreviewButton) +
                                 ") && !!document.querySelector('[data-testid=chat-attachments]')?.textContent"
                                 ".includes('photo.png') && !document.querySelector('[data-testid=chat-attachments] "
                                 ".animate-spin')";
    for (int look = 0; look < 60; ++look) {
        if (wait_for(program, uploaded, 1000)) {
            pause(700);
            if (page_true(program, uploaded, 500)) return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "the picture was not uploaded: " << program.error_output();
}

const std::string kFocusInside =
    "((sel) => { const el = document.querySelector(sel); return !!el && "
    "el.contains(document.activeElement); })";

}  // namespace

TEST_F(ToastsInWindow, ThreeToastsLeaveEveryControlOfTheTopLayerFree) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-toast-layers");
    auto seeded = seed(person_with_overlays(email), "tasks");
    ASSERT_TRUE(seeded);
    const std::string task_id = seeded_id(*seeded, "tasks");
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(wait_for_react(program, "[data-testid=notification-bell]", 30000));
    keep_focus(program);
    ASSERT_TRUE(stream_ready(program, email, task_id)) << program.error_output();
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
        go_inside(program, "/settings/local-runtime");
        ASSERT_TRUE(
            wait_for(program,
                     "[...document.querySelectorAll('header button')].some((b) => b.textContent.includes('Back to "
                     "settings'))",
                     30000));
        look("local-runtime", width, height);
        go_inside(program, "/today");
        ASSERT_TRUE(wait_for_react(program, "[data-testid=timeline-optimize]", 30000));
    }
}

TEST_F(ToastsInWindow, EachOverlayOpenedByTheKeyboardTakesKeepsAndGivesBackTheFocus) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-overlay-keys");
    auto seeded = seed(person_with_overlays(email), "tasks");
    ASSERT_TRUE(seeded);
    const std::string task_id = seeded_id(*seeded, "tasks");
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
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
    ASSERT_TRUE(control("POST", "/notify",
                        Json{{"email", email},
                             {"type", "achievement_unlocked"},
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
