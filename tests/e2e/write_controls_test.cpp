// The controls that write, pressed as a person presses them: the mouse and the keyboard of the
// window system on the test's own display (XTEST). Each double or triple press makes one request at
// the development cloud service and one change, also when the first write is over before the next
// press (a fast service) and when the next card has moved under the pointer. Every write control
// of every page (the browser tests' table of them, control_walks.h) is pressed with Enter and with
// Space held down, and a list's controls twice 400 to 500 ms apart: one write each, and the focus
// after it on no destructive control.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <utility>

#include "control_walks.h"
#include "in_window.h"
#include "own_display.h"

#include <X11/keysym.h>

using namespace e2e;

class WriteControls : public InWindow {
protected:
    OwnDisplay display_;
};

namespace {

// The service's API requests with this method and this path (after "/api/v1"; a path ending in
// "/" stands for every path it begins), as their statuses (0 while not answered yet).
std::vector<int> request_statuses(const std::string& method, const std::string& path) {
    std::vector<int> found;
    auto log = control("GET", "/requests");
    if (!log || !log->contains("requests")) return found;
    for (const Json& request : (*log)["requests"])
        if (request.value("method", "") == method) {
            const std::string seen = request.value("path", "");
            const std::string wanted = "/api/v1" + path;
            if (wanted.back() == '/' ? seen.rfind(wanted, 0) == 0 : seen == wanted)
                found.push_back(request.value("status", 0));
        }
    return found;
}

size_t answered(const std::string& method, const std::string& path) {
    size_t n = 0;
    for (int status : request_statuses(method, path)) n += status != 0;
    return n;
}

struct Person {
    std::string email;
    std::string task;
    std::vector<std::string> steps;
};

// A task for today with four steps.
std::optional<Person> seed_writer() {
    Person person{unique_email("window-writes"), "", {}};
    Json steps = Json::array();
    for (const char* title : {"Find the form", "Fill it in", "Sign it", "Post it"}) steps.push_back({{"title", title}});
    Json body = {
        {"users", Json::array({seed_account(person.email, "en-US")})},
        {"tasks", Json::array({{{"user", person.email},
                                {"title", "Renew the passport"},
                                {"status", "active"},
                                {"must_do_today", true},
                                {"steps", steps}}})},
    };
    auto seeded = seed(body, "tasks");
    if (!seeded) return std::nullopt;
    person.task = seeded_id(*seeded, "tasks");
    return person;
}

struct Case {
    const char* name;
    // The page (with "{task}" for the seeded task's id), the control, and how many presses.
    const char* page;
    const char* control;
    int presses;
    // Back to back (the window system makes them one double or triple click), or each after the
    // change of the one before has landed in the page (a fast service; the next card moved up).
    bool after_landing;
    // The request each press would make (path with "{task}" for the task's id).
    const char* method;
    const char* path;
    // What the page shows once the one change has landed.
    const char* changed;
    // A control pressed once on the way to the one pressed (none when it shows on arrival).
    const char* reach = nullptr;
};

const Case kCases[] = {
    {"step delete, double, the next card under the pointer", "/task/{task}", "[data-testid=task-step-delete]", 2, true,
     "DELETE", "/tasks/{task}/steps/", "document.querySelectorAll('[data-testid=task-step]').length === 3"},
    {"step delete, triple", "/task/{task}", "[data-testid=task-step-delete]", 3, false, "DELETE",
     "/tasks/{task}/steps/", "document.querySelectorAll('[data-testid=task-step]').length === 3"},
    {"step tick, double", "/task/{task}", "[data-testid=task-step-box]", 2, false, "PATCH", "/tasks/{task}/steps/",
     "document.querySelector('[data-testid=task-step-box]')?.getAttribute('aria-checked') === 'true'"},
    {"must-do toggle, double", "/task/{task}", "[data-testid=task-must-do]", 2, true, "PATCH", "/tasks/{task}",
     "document.querySelector('[data-testid=task-must-do]')?.getAttribute('aria-pressed') === 'false'"},
    {"Today's add task, double against a fast service", "/today", "[data-testid=timeline-add-task]", 2, true, "POST",
     "/tasks", "true"},
    {"Today's add task, triple", "/today", "[data-testid=timeline-add-task]", 3, false, "POST", "/tasks", "true"},
    // The next step's button starts the next step's session: the page's own start on arrival at a
    // step without a session must not start it a second time.
    {"focus's next step, double", "/focus?task={task}&step={step}&entry=hero-next-action",
     "[data-testid=focus-continue]", 2, false, "POST", "/focus/sessions",
     "document.querySelector('[data-testid=focus-session]')?.dataset.status === 'active' &&"
     " document.querySelector('[data-testid=focus-title]')?.textContent === 'Fill it in'",
     "[data-testid=focus-complete]"},
};

// Waits for the page condition, looking again at once (a double click's second press must follow
// within the window system's interval); false after `limit_ms`.
bool landed(Program& program, const std::string& condition, int limit_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(scaled_ms(limit_ms));
    while (std::chrono::steady_clock::now() < until) {
        auto value = program.evaluate("Boolean(" + condition + ")", 2000);
        if (value && *value == Json(true)) return true;
    }
    return false;
}

// Presses closer together than this make one double click for the window system (its usual
// interval is 400 ms).
constexpr int kDoubleClickMs = 350;

// `text` with "{task}" and "{step}" standing for the seeded task's id and its first step's.
std::string with_task(std::string text, const Person& person) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{task}", person.task},
                                     {"{step}", person.steps.empty() ? std::string() : person.steps.front()}})
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    return text;
}

}  // namespace

TEST_F(WriteControls, DoubleAndTriplePressesMakeOneRequestAndOneChange) {
    ASSERT_TRUE(display_.ok()) << "no display of the test's own (Xvfb)";
    ASSERT_TRUE(start_cloud());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A press that waits for the first change may come too late for a double click on a busy
        // machine: that try proves nothing and is made again.
        bool pressed = false;
        for (int attempt = 0; attempt < 4 && !pressed; ++attempt) {
            next_run();
            auto person = seed_writer();
            ASSERT_TRUE(person);
            ASSERT_TRUE(launch_signed_in(person->email, "en-US", {{}, {display_.env_entry()}}));
            Program& program = this->program();
            if (std::string(c.page).find("{step}") != std::string::npos) {
                // The steps' ids, as the task page shows them.
                ASSERT_TRUE(open_page(program, with_task("/task/{task}", *person)));
                ASSERT_TRUE(wait_for_react(program, "[data-testid=task-step]", 30000, true));
                auto first = program.evaluate("document.querySelector('[data-testid=task-step]').dataset.stepId");
                ASSERT_TRUE(first && first->is_string());
                person->steps = {first->get<std::string>()};
            }
            ASSERT_TRUE(open_page(program, with_task(c.page, *person)));
            if (c.reach) {
                ASSERT_TRUE(click_when_ready(program, c.reach));
            }
            ASSERT_TRUE(wait_for_react(program, c.control, 30000, true));
            pause(800);
            const std::string path = with_task(c.path, *person);
            ASSERT_TRUE(control("DELETE", "/requests"));

            ASSERT_TRUE(display_.point_at(program, c.control));
            const auto first = std::chrono::steady_clock::now();
            ASSERT_TRUE(display_.press());
            bool in_time = true;
            for (int i = 1; i < c.presses && in_time; ++i) {
                // After landing: the first write is answered and its change drawn before the next press.
                if (c.after_landing) ASSERT_TRUE(landed(program, c.changed, 5000));
                in_time = std::chrono::steady_clock::now() - first < std::chrono::milliseconds(kDoubleClickMs);
                if (in_time) ASSERT_TRUE(display_.press());
            }
            if (!in_time) continue;
            pressed = true;

            ASSERT_TRUE(wait_until([&] { return answered(c.method, path) >= 1; }, 10000));
            EXPECT_TRUE(wait_for(program, c.changed, 10000));
            // Time for a second request to show up, had one been sent.
            pause(1500);
            EXPECT_EQ(request_statuses(c.method, path).size(), 1u) << c.presses << " presses";
            EXPECT_TRUE(wait_for(program, c.changed, 2000)) << "one change";
        }
        // A change that lands within a double click needs a fast service and a quick page: on a machine
        // too busy for that, the case cannot be brought about, which is said, not failed. Presses back
        // to back must always come within one.
        if (!pressed && c.after_landing) {
            std::cout << "[ NOT SHOWN ] " << c.name << ": the first change never landed within a double click\n";
            continue;
        }
        EXPECT_TRUE(pressed) << "the presses never came within a double click";
    }
}

// Whether the focused element is a destructive control.
constexpr const char* kFocusOnDestructive = "!!document.activeElement?.closest('[data-destructive]')";

class WriteControlsOnTask : public WriteControls {
protected:
    // A signed-in run for a fresh writer, on the task page with its four steps shown; the steps' ids
    // in the order shown. The window has the keyboard (a click on the task's title: there is no
    // window manager).
    std::optional<Person> start_on_task() {
        auto person = seed_writer();
        if (!person) return std::nullopt;
        if (!launch_signed_in(person->email, "en-US", {{}, {display_.env_entry()}})) return std::nullopt;
        Program& program = this->program();
        if (!open_page(program, "/task/" + person->task) ||
            !wait_for(program, "document.querySelectorAll('[data-testid=task-step]').length === 4", 30000) ||
            !display_.click(program, "[data-testid=task-title]"))
            return std::nullopt;
        auto ids =
            program.evaluate("[...document.querySelectorAll('[data-testid=task-step]')].map(s => s.dataset.stepId)");
        if (!ids || !ids->is_array()) return std::nullopt;
        for (const Json& id : *ids) person->steps.push_back(id.get<std::string>());
        return person;
    }
};

namespace {

// The shares the table of every control is walked in.
constexpr int kShares = 10;

// Counts the presses (clicks, by the mouse or a key) the marked control takes from now on.
constexpr const char* kCountPresses =
    "window.__presses = 0; if (!window.__pressesCounted) { window.__pressesCounted = true;"
    " addEventListener('click', (e) => { if (e.target?.closest?.('[data-walk-mark]')) window.__presses += 1; },"
    " true); } true";

// The presses the marked control took; -1 when the page has moved to a new document since (which
// a press did).
int presses_taken(Program& program) {
    auto n = program.evaluate("window.__pressesCounted ? window.__presses : -1");
    return n && n->is_number() ? n->get<int>() : -1;
}

// Holds `key` down for 1.5 s on the element marked by `mark_element`, through the X server. The
// key goes down only once the way of a key to that element is shown to be open: the window has the
// X server's keyboard, the element the page's focus, the page the window's, and a Shift pressed
// through the X server reached the page on that element. A key that goes down before the window
// has the keyboard, or while the page still draws the control anew (its focus lost to the body),
// presses nothing and proves nothing. A failure names the keydowns the page saw (with their repeat
// flags) and where the focus was.
::testing::AssertionResult hold_on_marked(Program& program, OwnDisplay& display, unsigned long key) {
    const std::string record =
        "window.__keys = []; if (!window.__keysHeard) { window.__keysHeard = true; addEventListener('keydown', (e) =>"
        " window.__keys.push({ key: e.key, repeat: e.repeat, on: !!e.target?.closest?.('[data-walk-mark]') }),"
        " true); } true";
    const auto seen = [&] {
        return "keydowns: " + program.evaluate("window.__keys").value_or(Json()).dump() + ", focus on: " +
               program.evaluate("document.activeElement?.outerHTML.slice(0, 160)").value_or(Json()).dump();
    };
    bool open = false;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
        if (!display.focus_window() || !display.point_at(program, kMarked) || !program.evaluate(record) ||
            !program.evaluate("document.querySelector('[data-walk-mark]')?.focus(), true") ||
            !display.press_key(XK_Shift_L))
            return ::testing::AssertionFailure() << "the control is gone";
        open = wait_for(program,
                        "document.hasFocus() && document.activeElement?.matches('[data-walk-mark]') &&"
                        " window.__keys.some((k) => k.key === 'Shift' && k.on)",
                        5000);
    }
    if (!open) return ::testing::AssertionFailure() << "no key reaches the control: " << seen();
    if (!program.evaluate(record) || !program.evaluate(kCountPresses) || !display.hold_key(key, 1500))
        return ::testing::AssertionFailure() << "the key was not held";
    // The first keydown of the hold went to the control (the page did not take the focus away),
    // unless the press has taken the window to a new document.
    if (!wait_for(program,
                  "!window.__keysHeard || (window.__keys[0]?.on === true && window.__keys[0].repeat === false)", 5000))
        return ::testing::AssertionFailure() << "the key did not go down on the control: " << seen();
    return ::testing::AssertionSuccess() << seen();
}

// Counts the questions the page asks from now on (a confirm, which the program asks in a window of
// its own over the main one).
constexpr const char* kCountQuestions =
    "window.__asked = 0; if (!window.__askCounted) { window.__askCounted = true; const ask = window.confirm;"
    " window.confirm = (...given) => { window.__asked += 1; return ask.apply(window, given); }; } true";

// After the presses: a question the page asked is still open (nothing the presses made answered
// it: no write yet), and is answered once, as a person answers it; the questions asked.
int answer_what_was_asked(Program& program, OwnDisplay& display, const std::function<size_t()>& writes) {
    auto asked = program.evaluate("window.__asked ?? 0");
    const int n = asked && asked->is_number() ? asked->get<int>() : 0;
    if (n == 0) return 0;
    EXPECT_EQ(writes(), 0u) << "the presses answered the question";
    EXPECT_TRUE(display.answer_question()) << "no question shows";
    EXPECT_TRUE(wait_until([&] { return writes() > 0; }, 10000)) << "the answer made no write";
    return n;
}

// How many elements carry the walk's counted test id (its `shows`), or 0 without one.
int shown_count(Program& program, const Walk& walk) {
    if (!walk.json.contains("shows")) return 0;
    auto n = program.evaluate("document.querySelectorAll('[data-testid=\"" +
                              walk.json["shows"]["count"].value("testId", "") + "\"]').length");
    return n && n->is_number() ? n->get<int>() : -1;
}

}  // namespace

// The write controls of every page, walked to by the browser tests' table (control_walks.h).
class WalkedControls : public WriteControls {
protected:
    // A new run signed in on the walk's page for a new account with its data, at the browser tests'
    // size, the walk's steps taken and its control marked.
    ::testing::AssertionResult reach_control(const Walk& walk, WalkPerson& person) {
        next_run();
        auto seeded = seed_walk(walk);
        if (!seeded) return ::testing::AssertionFailure() << "not seeded";
        person = *seeded;
        // An account still to be shown around lands on the onboarding, not on Today.
        const bool onboarding = !walk.json.value("seed", Json::object()).value("onboardingCompleted", true);
        if (auto launched = launch_signed_in(person.email, "en-US", {{}, {display_.env_entry()}});
            !launched && !(onboarding && page_path(program()).rfind("/onboarding", 0) == 0))
            return launched;
        Program& program = this->program();
        if (!set_window_size(program, 1280, 800)) return ::testing::AssertionFailure() << "not sized";
        if (auto opened = open_walk_route(program, walk, person); !opened) return opened;
        if (auto reached = take_walk_steps(program, display_, walk, person); !reached) return reached;
        if (!mark_element(program, walk_target(walk.json["press"])))
            return ::testing::AssertionFailure() << "the control is not there (enabled and shown)";
        return ::testing::AssertionSuccess();
    }
};

// The table in shares: each share a test of its own, so that they run side by side.
class WriteControlsEveryControl : public WalkedControls, public ::testing::WithParamInterface<int> {
protected:
    // The walks of this test's share.
    std::vector<const Walk*> share() const {
        std::vector<const Walk*> mine;
        const auto& walks = control_walks();
        for (size_t i = 0; i < walks.size(); ++i)
            if (int(i % kShares) == GetParam()) mine.push_back(&walks[i]);
        return mine;
    }
};

// Enter or Space held on a focused control that writes (through the X server, with its
// autorepeat) presses it once: one request (none where the key presses no such control: Enter on
// a check box), one change, and after it the focus on no destructive control.
TEST_P(WriteControlsEveryControl, AKeyHeldOnAControlPressesItOnce) {
    ASSERT_TRUE(display_.ok()) << "no display of the test's own (Xvfb)";
    ASSERT_TRUE(start_cloud());
    ASSERT_FALSE(control_walks().empty());
    for (const Walk* walk : share()) {
        for (const auto& [key, key_name] : {std::pair{XK_Return, "Enter"}, std::pair{XK_space, "Space"}}) {
            SCOPED_TRACE(walk->key + " (" + walk->name() + "), " + key_name + " held");
            WalkPerson person;
            ASSERT_TRUE(reach_control(*walk, person));
            Program& program = this->program();
            const int before = shown_count(program, *walk);
            ASSERT_TRUE(program.evaluate(kCountQuestions));
            ASSERT_TRUE(control("DELETE", "/requests"));
            const auto held = hold_on_marked(program, display_, key);
            ASSERT_TRUE(held);
            // The key pressed the control once (never again at its repeats), or not at all where it
            // presses no such control.
            const auto count = [&] { return walk_writes(*walk, person).size(); };
            wait_until([&] { return count() > 0; }, 3000);
            // Time for a late request to show up, had the repeats pressed again.
            pause(1500);
            const int presses = presses_taken(program);
            EXPECT_LE(presses, 1) << held.message();
            // Enter presses no check box or radio button (of the platform, or of the component
            // library, which keeps its rule) unless the control takes it as a click.
            const bool exempt =
                key == XK_Return &&
                program.evaluate(
                    "document.querySelector('[data-walk-mark]')?.matches('input[type=checkbox], "
                    "input[type=radio], [role=checkbox][data-state], [role=radio][data-state]')") == Json(true);
            const size_t expected = presses == 0 && exempt ? 0 : 1;
            // A question (the delete's "are you sure?") is asked once, and answered once.
            EXPECT_LE(answer_what_was_asked(program, display_, count), 1) << held.message();
            if (expected) EXPECT_TRUE(wait_until([&] { return count() > 0; }, 10000)) << held.message();
            pause(1000);
            const auto writes = walk_writes(*walk, person);
            EXPECT_EQ(writes.size(), expected) << held.message();
            for (int status : writes) EXPECT_TRUE(status >= 200 && status < 300) << status;
            if (walk->json.contains("shows") && expected)
                EXPECT_TRUE(wait_until(
                    [&] { return shown_count(program, *walk) == before + walk->json["shows"].value("by", 0); }, 5000))
                    << "one change: " << before << " then " << shown_count(program, *walk);
            EXPECT_EQ(program.evaluate(kFocusOnDestructive), Json(false))
                << program.evaluate("document.activeElement?.outerHTML.slice(0, 160)").value_or(Json()).dump();
        }
    }
}

// Two presses on a list's control 400 to 500 ms apart (past the window system's double click, the
// next card slid under the pointer: a step's delete or tick, an inbox item's delete, a row's
// delete): one intent, one write, one change.
TEST_F(WalkedControls, PressesOnAListApartAreOneIntent) {
    ASSERT_TRUE(display_.ok()) << "no display of the test's own (Xvfb)";
    ASSERT_TRUE(start_cloud());
    ASSERT_FALSE(control_walks().empty());
    for (const Walk& each : control_walks()) {
        const Walk* walk = &each;
        if (!walk->json.value("slides", false)) continue;
        for (int gap_ms : {420, 480}) {
            SCOPED_TRACE(walk->key + " (" + walk->name() + "), " + std::to_string(gap_ms) + " ms apart");
            WalkPerson person;
            ASSERT_TRUE(reach_control(*walk, person));
            Program& program = this->program();
            const int before = shown_count(program, *walk);
            ASSERT_TRUE(display_.point_at(program, kMarked));
            ASSERT_TRUE(program.evaluate(kCountQuestions));
            ASSERT_TRUE(control("DELETE", "/requests"));
            const auto first = std::chrono::steady_clock::now();
            ASSERT_TRUE(display_.press());
            while (std::chrono::steady_clock::now() - first < std::chrono::milliseconds(gap_ms)) pause(5);
            ASSERT_TRUE(display_.press());
            const auto count = [&] { return walk_writes(*walk, person).size(); };
            wait_until([&] { return count() > 0; }, 3000);
            pause(1500);
            EXPECT_LE(answer_what_was_asked(program, display_, count), 1);
            ASSERT_TRUE(wait_until([&] { return count() > 0; }, 10000));
            pause(1500);
            EXPECT_EQ(walk_writes(*walk, person).size(), 1u);
            if (walk->json.contains("shows"))
                EXPECT_TRUE(wait_until(
                    [&] { return shown_count(program, *walk) == before + walk->json["shows"].value("by", 0); }, 5000))
                    << "one change: " << before << " then " << shown_count(program, *walk);
            EXPECT_EQ(program.evaluate(kFocusOnDestructive), Json(false))
                << program.evaluate("document.activeElement?.outerHTML.slice(0, 160)").value_or(Json()).dump();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, WriteControlsEveryControl, ::testing::Range(0, kShares));
// Enter held on the inbox editor's "Save changes": one save, and then nothing more: the focus does
// not move on to "Delete", which the key's repeats (or the next Enter) would press.
TEST_F(WriteControls, EnterHeldOnSaveSavesOnceAndDeletesNothing) {
    ASSERT_TRUE(display_.ok()) << "no display of the test's own (Xvfb)";
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-held-save");
    ASSERT_TRUE(seed(Json{{"users", Json::array({seed_account(email, "en-US")})},
                          {"inbox", Json::array({{{"user", email}, {"content", "Buy a birthday card"}}})}}));
    ASSERT_TRUE(launch_signed_in(email, "en-US", {{}, {display_.env_entry()}}));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(open_page(program, "/inbox"));
    ASSERT_TRUE(wait_for_react(program, "[data-testid=inbox-card]", 30000));
    ASSERT_TRUE(display_.click(program, "[data-testid=inbox-card]"));
    const std::string field = "[data-testid=inbox-detail] [data-testid=inbox-detail-content]";
    const std::string save = "[data-testid=inbox-detail] [data-testid=inbox-detail-save]";
    ASSERT_TRUE(wait_for(program, "document.querySelector(" + js_string(field) + ")"));
    ASSERT_TRUE(display_.click(program, field));
    ASSERT_TRUE(program.evaluate("document.querySelector(" + js_string(field) + ").select(), true"));
    ASSERT_TRUE(program.devtools("Input.insertText", Json{{"text", "Buy a card and a stamp"}}));
    ASSERT_TRUE(wait_for_react(program, save, 10000, true));
    ASSERT_TRUE(mark_element(program, "document.querySelector(" + js_string(save) + ")"));
    ASSERT_TRUE(control("DELETE", "/requests"));
    ASSERT_TRUE(hold_on_marked(program, display_, XK_Return));
    ASSERT_TRUE(wait_until([&] { return answered("PATCH", "/inbox/") >= 1; }, 10000));
    pause(1500);
    EXPECT_EQ(request_statuses("PATCH", "/inbox/").size(), 1u);
    EXPECT_EQ(request_statuses("DELETE", "/inbox/").size(), 0u);
    EXPECT_EQ(program.evaluate(kFocusOnDestructive), Json(false));
    // Enter again at a person's pace: still nothing destructive.
    ASSERT_TRUE(display_.press_enter());
    pause(1000);
    EXPECT_EQ(request_statuses("DELETE", "/inbox/").size(), 0u);
    EXPECT_FALSE(program.evaluate("!!document.querySelector('[role=alertdialog], [role=dialog]')") == Json(true))
        << "a question opened";
    EXPECT_EQ(program.evaluate(kFocusOnDestructive), Json(false));
}

// Another step's box pressed while a slow delete runs (one guard holds every step control): the
// press is not dropped; it is made once the delete has ended.
TEST_F(WriteControlsOnTask, ASecondControlDuringASlowWriteIsMadeAfterIt) {
    ASSERT_TRUE(display_.ok()) << "no display of the test's own (Xvfb)";
    ASSERT_TRUE(start_cloud());
    auto person = start_on_task();
    ASSERT_TRUE(person);
    Program* program = &this->program();
    const std::string first = person->steps[0], second = person->steps[1];
    ASSERT_TRUE(control("POST", "/slow-next",
                        Json{{"method", "DELETE"},
                             {"path", "/tasks/" + person->task + "/steps/" + first},
                             {"delay_ms", scaled_ms(3000)}}));
    ASSERT_TRUE(control("DELETE", "/requests"));
    const std::string box_of_second = "[data-step-id=\"" + second + "\"] [data-testid=task-step-box]";
    ASSERT_TRUE(display_.click(*program, "[data-step-id=\"" + first + "\"] [data-testid=task-step-delete]"));
    ASSERT_TRUE(
        wait_until([&] { return !request_statuses("DELETE", "/tasks/" + person->task + "/steps/").empty(); }, 10000));
    ASSERT_TRUE(display_.click(*program, box_of_second));
    // The delete is answered, then the box's write goes.
    ASSERT_TRUE(
        wait_until([&] { return answered("PATCH", "/tasks/" + person->task + "/steps/" + second) >= 1; }, 20000))
        << "the second press was dropped";
    EXPECT_EQ(answered("DELETE", "/tasks/" + person->task + "/steps/" + first), 1u);
    EXPECT_TRUE(wait_for(*program,
                         "document.querySelector(" + js_string(box_of_second) +
                             ")?.getAttribute('aria-checked') === "
                             "'true'",
                         10000));
}

// Enter held on the account's "Save" in Settings, then Enter again at a person's pace: one save,
// and the focus never on "Log out", which that Enter would press.
TEST_F(WriteControls, EnterHeldOnTheAccountsSaveNeverLogsOut) {
    ASSERT_TRUE(display_.ok()) << "no display of the test's own (Xvfb)";
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-held-account");
    ASSERT_TRUE(seed(Json{{"users", Json::array({seed_account(email, "en-US")})}}));
    ASSERT_TRUE(launch_signed_in(email, "en-US", {{}, {display_.env_entry()}}));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(open_page(program, "/settings"));
    ASSERT_TRUE(wait_for_react(program, "[data-testid=account-edit]", 30000, true));
    ASSERT_TRUE(display_.click(program, "[data-testid=account-edit]"));
    const std::string field = "[data-testid=account-name-field]";
    ASSERT_TRUE(wait_for(program, "document.querySelector(" + js_string(field) + ")"));
    ASSERT_TRUE(display_.click(program, field));
    ASSERT_TRUE(program.evaluate("document.querySelector(" + js_string(field) + ").select(), true"));
    ASSERT_TRUE(program.devtools("Input.insertText", Json{{"text", "Robin Held"}}));
    ASSERT_TRUE(wait_for_react(program, "[data-testid=account-save]", 10000, true));
    ASSERT_TRUE(mark_element(program, "document.querySelector('[data-testid=account-save]')"));
    ASSERT_TRUE(control("DELETE", "/requests"));
    ASSERT_TRUE(hold_on_marked(program, display_, XK_Return));
    ASSERT_TRUE(wait_until([&] { return answered("PATCH", "/settings/account") >= 1; }, 10000));
    pause(1500);
    EXPECT_EQ(request_statuses("PATCH", "/settings/account").size(), 1u);
    EXPECT_EQ(program.evaluate(kFocusOnDestructive), Json(false));
    ASSERT_TRUE(display_.press_enter());
    pause(1500);
    EXPECT_EQ(request_statuses("POST", "/auth/logout").size(), 0u);
    EXPECT_EQ(page_path(program), "/settings");
}
