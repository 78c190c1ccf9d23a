// The one fixture of the in-window toast suites: the program's window against the development
// cloud service, with the helpers they share (reminders pushed until they show, the times each
// toast opens and closes, the controls a toast lies over, the overlays and the person seeded) and
// the set-up every test starts with (sign_in_seeded, then reminders_on_today where reminders show).
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <functional>

#include "axe_check.h"
#include "in_window.h"

namespace e2e::toasts_window {

constexpr int kReminderToastMs = 12000;

// A reminder's toast is shown only to a window that has the focus; a window under the test
// display may not get it, so the page is told it has.
inline void keep_focus(Program& program) { program.evaluate("Document.prototype.hasFocus = () => true; true"); }

inline bool notify(const std::string& email, const std::string& title, const std::string& message,
                   const std::string& task_id) {
    return push_notification(email, task_reminder(title, message, task_id));
}

// The open toast showing `text`, as a page expression (undefined when there is none).
inline std::string toast_with(const std::string& text) {
    return "[...document.querySelectorAll('[data-testid=toast-area] > li')].find((li) => li.dataset.state === "
           "'open' && li.textContent.includes(" +
           js_string(text) + "))";
}

inline const std::string kOpenCount =
    "document.querySelectorAll('[data-testid=toast-area] > li[data-state=open]').length";

// Notes in the page when each toast opens and closes (by the page's own clock), from now on.
inline void record_toast_times(Program& program) {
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
inline double toast_lifetime(Program& program, const std::string& text) {
    auto ms =
        program.evaluate("(() => { const t = [...window.__toastTimes.values()].find((t) => t.text.includes(" +
                         js_string(text) + ")); return t && t.closed !== undefined ? t.closed - t.open : -1; })()");
    return ms && ms->is_number() ? ms->get<double>() : -1;
}

// A toast closed on its own time: not before it, and no later than a margin that stretches with
// the machine's load (the page's timers run late on a busy machine, never early). Its time starts
// when the page adds it; the test sees it once it is drawn, which a busy machine delays too, so the
// allowance below its time stretches with the load as well.
inline void expect_closed_on_time(Program& program, const std::string& text) {
    const int margin = scaled_ms(3000);
    const int drawn_late = scaled_ms(100);
    const bool closed = page_true(program, "!" + toast_with(text), kReminderToastMs + margin);
    const double lifetime = toast_lifetime(program, text);
    EXPECT_TRUE(closed && lifetime >= kReminderToastMs - drawn_late && lifetime <= kReminderToastMs + margin)
        << text << ": open " << lifetime << " ms, its time " << kReminderToastMs << " ms, margin " << margin << " ms";
}

// Closes every open toast with its close button.
inline void close_all_toasts(Program& program) {
    program.evaluate(
        "document.querySelectorAll('[data-testid=toast-area] > li[data-state=open] [data-testid=toast-close]')"
        ".forEach((b) => b.click()); true");
    wait_for(program, kOpenCount + " === 0", 10000);
}

// Pushes a reminder showing `text` (again while it has not shown); true once it shows as a toast.
inline bool show_reminder(Program& program, const std::string& email, const std::string& task_id,
                          const std::string& text) {
    return notify_until_shown(program, email, task_reminder("Reminder", text, task_id), "!!" + toast_with(text), 8);
}

// Waits for the page's notification stream (a first reminder shows), then closes that toast.
inline bool stream_ready(Program& program, const std::string& email, const std::string& task_id) {
    if (!show_reminder(program, email, task_id, "Stream check")) return false;
    close_all_toasts(program);
    return true;
}

// Marks the first element of `selector` for which `filter` (a function of the element) holds with
// data-pick=`name`; false when there is none.
inline bool pick(Program& program, const std::string& selector, const std::string& filter, const std::string& name) {
    auto done = program.evaluate("(() => { document.querySelectorAll('[data-pick=" + name +
                                 "]').forEach((e) => e.removeAttribute('data-pick')); const el = "
                                 "[...document.querySelectorAll(" +
                                 js_string(selector) + ")].find(" + filter +
                                 "); if (!el) return false; el.setAttribute('data-pick', " + js_string(name) +
                                 "); return true; })()");
    return done && *done == Json(true);
}

inline const std::string kShown = "(e) => e.getClientRects().length > 0";

inline bool press(Program& program, const std::string& key, int code, const std::string& text = {}) {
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
inline const std::string kHitCheck = R"JS(((selectors, strict) => selectors.map((s) => {
  const el = [...document.querySelectorAll(s)].find((e) => e.getClientRects().length > 0);
  if (!el) return s + ": missing";
  const r = el.getBoundingClientRect();
  const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
  if (hit && (hit === el || el.contains(hit))) return "";
  if (!strict && !(hit && hit.closest("[data-testid=toast-area]"))) return "";
  return s + ": the centre hits " + (hit ? hit.outerHTML.slice(0, 120) : "nothing");
}).filter(Boolean)))JS";

inline std::string hit_check(const std::vector<std::string>& selectors, bool strict) {
    Json list = selectors;
    return kHitCheck + "(" + norvanta::to_json_text(list) + ", " + (strict ? "true" : "false") + ")";
}

// Waits until every control of `selectors` takes the point at its centre (the toast area moves
// frame by frame); the misses of the last look otherwise.
inline Json controls_free(Program& program, const std::vector<std::string>& selectors, bool strict = true) {
    const std::string check = hit_check(selectors, strict);
    page_true(program, check + ".length === 0", 15000);
    return program.evaluate(check).value_or(Json("page did not answer"));
}

inline std::string iso_days_ago(int days) {
    return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODate).toStdString();
}

inline Json person(const std::string& email, const std::string& locale, const Json& tasks) {
    return Json{{"users", Json::array({seed_account(email, locale, "default", {{"notification_enabled", true}})})},
                {"tasks", tasks}};
}

inline Json task(const std::string& email, const std::string& title, const std::string& status = "active") {
    return Json{{"user", email}, {"title", title}, {"status", status}};
}

// The controls of the top layer (the overlay opened last), or with no overlay open the page's fixed
// and sticky controls, whose centre lies under a toast: one entry each, naming the control; and
// every toast that does not lie wholly inside the window (and fewer than three toasts, which
// would make the look worth nothing). Each control is taken where it shows:
// clipped by the window and by every scrolling box around it.
inline const std::string kCoveredControls = R"JS((() => {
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
inline Json covered_controls(Program& program) {
    page_true(program, kCoveredControls + ".length === 0", 8000);
    return program.evaluate(kCoveredControls).value_or(Json("page did not answer"));
}

// Three reminders with `tag` in their text, shown as toasts.
inline bool three_toasts(Program& program, const std::string& email, const std::string& task_id,
                         const std::string& tag) {
    for (int i = 1; i <= 3; ++i)
        if (!notify(email, "Reminder " + std::to_string(i), tag + " " + std::to_string(i), task_id)) return false;
    return wait_for(
        program, "!!" + toast_with(tag + " 1") + " && !!" + toast_with(tag + " 2") + " && !!" + toast_with(tag + " 3"),
        30000);
}

// A small PNG dropped on the chat composer: it is uploaded and shows as an attachment card.
inline const std::string kDropImage = R"JS((() => {
  const bytes = Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="), (c) => c.charCodeAt(0));
  const data = new DataTransfer();
  data.items.add(new File([bytes], "photo.png", { type: "image/png" }));
  document.querySelector("[data-testid=chat-input]").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  return true;
})())JS";

inline Json person_with_overlays(const std::string& email) {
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

inline const std::string kFab = "[data-testid=ai-fab]";
inline const std::string kPreviewButton = "[aria-label='Open preview for photo.png']";

// The assistant modal open on its chat with the dropped picture's card in the composer.
inline ::testing::AssertionResult open_assistant_with_picture(Program& program) {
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

inline const std::string kFocusInside =
    "((sel) => { const el = document.querySelector(sel); return !!el && "
    "el.contains(document.activeElement); })";

}  // namespace e2e::toasts_window

// The set-up of every toast test: the person seeded and signed in (sign_in_seeded), and where it
// pushes reminders, Today open with its notification stream up (reminders_on_today).
class ToastsInWindow : public e2e::InWindow {
protected:
    std::string email;    // the seeded person's address
    std::string task_id;  // their first seeded task, if any

    // Starts the development cloud service, seeds what `body` makes for a new address tagged `tag`
    // and starts the program signed in as that person in `locale`, on Today.
    ::testing::AssertionResult sign_in_seeded(const std::string& tag,
                                              const std::function<e2e::Json(const std::string&)>& body,
                                              const std::string& locale = "en-US") {
        if (auto started = start_cloud(); !started) return started;
        email = e2e::unique_email(tag);
        const e2e::Json made = body(email);
        const bool with_tasks = made.contains("tasks") && !made["tasks"].empty();
        auto seeded = e2e::seed(made, with_tasks ? "tasks" : "");
        if (!seeded) return ::testing::AssertionFailure() << "the seed was refused";
        task_id = with_tasks ? e2e::seeded_id(*seeded, "tasks") : "";
        return launch_signed_in(email, locale);
    }

    // Today at `width`x`height`, told it has the focus, with its notification stream up: a reminder
    // pushed from now on shows as a toast.
    ::testing::AssertionResult reminders_on_today(int width = 1280, int height = 800) {
        e2e::Program& program = this->program();
        if (!e2e::set_window_size(program, width, height)) return ::testing::AssertionFailure() << "window size";
        if (!e2e::open_page(program, "/today")) return ::testing::AssertionFailure() << "Today did not open";
        if (!e2e::wait_for_react(program, "[data-testid=notification-bell]", 30000))
            return ::testing::AssertionFailure() << "no notification bell: " << program.error_output();
        e2e::toasts_window::keep_focus(program);
        if (!e2e::toasts_window::stream_ready(program, email, task_id))
            return ::testing::AssertionFailure() << "no reminder came through: " << program.error_output();
        return ::testing::AssertionSuccess();
    }
};
