// The controls that write, pressed as a person presses them: the mouse of the window system on
// the test's own display (XTEST), twice or three times in a row. Each double or triple press makes
// one request at the development cloud service and one change, also when the first write is over
// before the next press (a fast service) and when the next card has moved under the pointer.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "in_window.h"
#include "own_display.h"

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
