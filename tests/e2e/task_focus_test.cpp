// A task in the real program's window, against the development cloud service: open it from
// "/today", have it broken down into steps, then start a focus session on its first step.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "in_window.h"

using namespace e2e;

class TaskInWindow : public InWindow {};

namespace {

struct SeededFocus {
    std::string email;
    std::string report_id;
};

std::optional<SeededFocus> seed_focus_person(const std::string& title) {
    SeededFocus person{unique_email("window-task"), ""};
    Json body = {
        {"users", Json::array({seed_account(person.email, "en-US")})},
        {"tasks", Json::array({{{"user", person.email}, {"title", title}, {"status", "draft"}}})},
    };
    auto seeded = seed(body, "tasks");
    if (!seeded) return std::nullopt;
    person.report_id = seeded_id(*seeded, "tasks");
    return person;
}

std::string focus_row(const std::string& id) {
    return "[data-testid=timeline-row][data-task-id=" + js_string(id) + "]";
}

std::optional<SeededFocus> seed_day(const std::string& locale, const std::vector<std::string>& t) {
    SeededFocus person{unique_email("window-pages"), ""};
    Json body = {
        {"users", Json::array({seed_account(person.email, locale)})},
        {"tasks", Json::array({{{"user", person.email},
                                {"title", t[0]},
                                {"status", "active"},
                                {"must_do_today", true},
                                {"estimated_minutes", 45},
                                {"steps", Json::array({{{"title", t[1]}, {"estimated_minutes", 10}},
                                                       {{"title", t[2]}, {"estimated_minutes", 25}}})}},
                               {{"user", person.email}, {"title", t[3]}, {"status", "draft"}}})},
        {"inbox", Json::array({{{"user", person.email}, {"content", t[3]}}})},
    };
    auto seeded = seed(body, "tasks");
    if (!seeded) return std::nullopt;
    person.report_id = seeded_id(*seeded, "tasks");
    return person;
}

// The text of a dotted key in a locale's catalog.
std::string catalog_text(const std::string& locale, const std::string& dotted) {
    std::ifstream in(std::string(NORVANTA_SOURCE_DIR) + "/web/i18n/" + locale + ".json");
    std::stringstream text;
    text << in.rdbuf();
    Json node = norvanta::parse_json(text.str()).value_or(Json::object());
    for (std::size_t from = 0;;) {
        const std::size_t dot = dotted.find('.', from);
        const std::string part = dotted.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (!node.is_object() || !node.contains(part)) return {};
        node = node[part];
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return node.is_string() ? node.get<std::string>() : std::string();
}

}  // namespace

// The task page opened from Today names its two actions in the person's language (first written in
// Chinese, they are catalog texts like every other).
TEST_F(TaskInWindow, ActionsFromTodayReadInEveryLanguage) {
    ASSERT_TRUE(start_cloud());
    for (const std::string locale : {"en-US", "fr-FR", "es-ES", "zh-CN"}) {
        SeededFocus person{unique_email("window-task-words"), ""};
        Json body = {
            {"users", Json::array({seed_account(person.email, locale)})},
            {"tasks", Json::array({{{"user", person.email}, {"title", "Plan"}, {"status", "draft"}}})},
        };
        auto seeded = seed(body, "tasks");
        ASSERT_TRUE(seeded) << locale;
        person.report_id = seeded_id(*seeded, "tasks");
        next_run();
        ASSERT_TRUE(launch_signed_in(person.email, locale)) << locale;
        Program& program = this->program();
        ASSERT_TRUE(go_inside(program, "/task/" + person.report_id + "?from=today")) << locale;
        for (const auto& [testid, key] : {std::pair{"task-schedule-action", "TaskDecompose.actions.updateSchedule"},
                                          std::pair{"task-start-action", "TaskDecompose.actions.continueNextStep"}}) {
            const std::string want = catalog_text(locale, key);
            ASSERT_FALSE(want.empty()) << locale << " " << key;
            EXPECT_TRUE(page_true(program,
                                  "document.querySelector('[data-testid=" + std::string(testid) +
                                      "]')?.textContent.trim() === " + js_string(want),
                                  30000))
                << locale << " " << testid << ": "
                << program.evaluate("document.querySelector('[data-testid=" + std::string(testid) + "]')?.textContent")
                       .value_or(Json())
                       .dump();
        }
    }
}

TEST_F(TaskInWindow, PagesLookFinishedInEveryLanguage) {
    const std::string folder = screenshot_folder();
    if (folder.empty()) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    ASSERT_TRUE(start_cloud());
    const std::vector<std::pair<std::string, std::vector<std::string>>> locales = {
        {"en-US",
         {"Write the weekly report", "Outline three highlights", "Draft the summary", "Buy oat milk tomorrow morning"}},
        {"zh-CN", {"写周报", "列出三个亮点", "起草总结", "明天早上买燕麦奶"}},
        {"fr-FR",
         {"Rédiger le rapport hebdomadaire", "Lister trois points forts", "Écrire le résumé",
          "Acheter du lait d'avoine demain matin"}},
        {"es-ES",
         {"Escribir el informe semanal", "Anotar tres logros", "Redactar el resumen", "Comprar leche de avena mañana"}},
    };
    for (const auto& [locale, titles] : locales) {
        auto person = seed_day(locale, titles);
        ASSERT_TRUE(person);
        next_run();
        ASSERT_TRUE(launch_signed_in(person->email, locale)) << locale;
        Program& program = this->program();
        // Today adopts the stored language; the pages opened from it keep it.
        ASSERT_TRUE(page_true(
            program, "document.querySelector('[data-testid=hero-title]')?.textContent === " + js_string(titles[1]),
            30000))
            << locale;
        const std::vector<std::tuple<std::string, std::string, std::string>> pages = {
            {"task", "/task/" + person->report_id + "?from=tasks", "[data-testid=task-step]"},
            {"tasks", "/tasks", "[data-testid=timeline-row]"},
            {"inbox", "/inbox", "[data-testid=inbox-card]"},
            {"focus", "/focus?task=" + person->report_id + "&step=&entry=hero-next-action",
             "[data-testid=focus-session]"},
        };
        for (auto [width, height] : kShotSizes) {
            set_window_size(program, width, height);
            for (const auto& [name, route, ready] : pages) {
                ASSERT_TRUE(go_inside(program, route)) << locale << " " << name;
                ASSERT_TRUE(page_true(program, "!!document.querySelector(" + js_string(ready) + ")", 30000))
                    << locale << " " << name;
                pause(600);
                ASSERT_TRUE(save_screenshot(program, shot_path(folder, name, locale, width, height)));
            }
        }
    }
}

TEST_F(TaskInWindow, OpenFromTodayBreakDownAndFocusOnTheFirstStep) {
    ASSERT_TRUE(start_cloud());
    auto person = seed_focus_person("Plan the garden");
    ASSERT_TRUE(person);

    ASSERT_TRUE(launch_signed_in(person->email, "en-US"));
    Program& program = this->program();

    // Open the task from its row: without steps it opens the task page, not the focus page.
    const std::string row = focus_row(person->report_id);
    ASSERT_TRUE(click_when_there(program, row + " [data-testid=row-title]")) << program.error_output();
    ASSERT_TRUE(page_true(
        program,
        "location.pathname === " + js_string("/task/" + person->report_id) + " && location.search === '?from=today'",
        30000))
        << program.evaluate("location.href").value_or(Json());

    // Break it down: the steps come from the service through the window's http module.
    ASSERT_TRUE(click_when_there(program, "[data-testid=task-redecompose]"))
        << program.evaluate("document.body.innerText.slice(0, 800)").value_or(Json());
    ASSERT_TRUE(page_true(program, "document.querySelectorAll('[data-testid=task-step]').length >= 2", 30000))
        << program.evaluate("document.body.innerText.slice(0, 800)").value_or(Json());
    auto first_step = program.evaluate("document.querySelector('[data-testid=task-step]').dataset.stepId");
    auto first_title = program.evaluate("document.querySelector('[data-testid=task-step-title]').value");
    ASSERT_TRUE(first_step && first_step->is_string() && first_title && first_title->is_string());

    // Start: the task goes in progress and Today opens; its row now leads to the focus page.
    ASSERT_TRUE(click_when_there(program, "[data-testid=task-start-action]"));
    ASSERT_TRUE(page_true(program, "location.pathname === '/today'", 30000))
        << program.evaluate("location.href").value_or(Json());
    ASSERT_TRUE(click_when_there(program, row + " [data-testid=row-title]"));
    ASSERT_TRUE(page_true(
        program, "location.pathname === '/focus' && !!document.querySelector('[data-testid=focus-start]')", 30000))
        << program.evaluate("location.href + ' ' + document.body.innerText.slice(0, 600)").value_or(Json());
    EXPECT_EQ(program.evaluate("new URLSearchParams(location.search).get('step')"), *first_step);

    // The session runs on that step.
    ASSERT_TRUE(click_when_there(program, "[data-testid=focus-start]"));
    EXPECT_TRUE(page_true(program,
                          "document.querySelector('[data-testid=focus-session]')?.dataset.status === 'active' &&"
                          " document.querySelector('[data-testid=focus-title]')?.textContent === " +
                              js_string(first_title->get<std::string>()),
                          30000))
        << program.evaluate("document.body.innerText.slice(0, 600)").value_or(Json()) << program.error_output();

    // Opened again from an entry that resumes by itself, the session is the same one; paused by the
    // person, it stays paused (the automatic resume is for arrival only).
    ASSERT_TRUE(open_page(program, "/focus?task=" + person->report_id + "&step=" + first_step->get<std::string>() +
                                       "&entry=hero-next-action"));
    ASSERT_TRUE(page_true(program,
                          "document.querySelector('[data-testid=focus-session]')?.dataset.status === 'active' &&"
                          " new URLSearchParams(location.search).get('entry') === 'hero-next-action'",
                          30000))
        << program.evaluate("location.href + ' ' + document.body.innerText.slice(0, 600)").value_or(Json());
    ASSERT_TRUE(click_when_ready(program, "[data-testid=focus-dial-toggle]"));
    ASSERT_TRUE(page_true(program, "document.querySelector('[data-testid=focus-session]')?.dataset.status === 'paused'",
                          15000));
    pause(500);
    EXPECT_EQ(program.evaluate("document.querySelector('[data-testid=focus-session]')?.dataset.status"),
              Json("paused"));
}
