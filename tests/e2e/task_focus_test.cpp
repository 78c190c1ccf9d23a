// A task in the real program's window, against the development cloud service: open it from
// "/today", have it broken down into steps, then start a focus session on its first step.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "cloud_service.h"
#include "harness.h"
#include "sign_in.h"

using namespace e2e;

namespace {

struct Seeded {
    std::string email;
    std::string report_id;
};

const char* kPassword = "calm-pace-42";

std::optional<Seeded> seed_person(const std::string& title) {
    Seeded person{unique_email("window-task"), ""};
    Json body = {
        {"users",
         Json::array(
             {{{"email", person.email},
               {"password", kPassword},
               {"display_name", "Mia"},
               {"preferences",
                {{"ui_locale", "en-US"}, {"content_locale", "en-US"}, {"today_entry_view_preference", "default"}}}}})},
        {"tasks", Json::array({{{"user", person.email}, {"title", title}, {"status", "draft"}}})},
    };
    auto seeded = control("POST", "/seed", body);
    if (!seeded || !(*seeded).contains("tasks") || (*seeded)["tasks"].empty()) return std::nullopt;
    person.report_id = (*seeded)["tasks"][0]["id"].get<std::string>();
    return person;
}

std::string js(const std::string& text) { return norvanta::to_json_text(Json(text)); }

std::string row_selector(const std::string& id) { return "[data-testid=timeline-row][data-task-id=" + js(id) + "]"; }

bool click(Program& program, const std::string& selector, int timeout_ms = 30000) {
    return page_true(program,
                     "(() => { const el = document.querySelector(" + js(selector) +
                         "); if (!el) return false; el.click(); return true; })()",
                     timeout_ms);
}

// Moves inside the running page as the router does, so the language of this page life stays.
void go_inside(Program& program, const std::string& route) {
    program.evaluate("history.pushState({}, '', " + js(route) +
                     "); dispatchEvent(new PopStateEvent('popstate')); true");
}

std::optional<Seeded> seed_day(const std::string& locale, const std::vector<std::string>& t) {
    Seeded person{unique_email("window-pages"), ""};
    Json body = {
        {"users",
         Json::array(
             {{{"email", person.email},
               {"password", kPassword},
               {"display_name", "Mia"},
               {"preferences",
                {{"ui_locale", locale}, {"content_locale", locale}, {"today_entry_view_preference", "default"}}}}})},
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
    auto seeded = control("POST", "/seed", body);
    if (!seeded || !(*seeded).contains("tasks") || (*seeded)["tasks"].empty()) return std::nullopt;
    person.report_id = (*seeded)["tasks"][0]["id"].get<std::string>();
    return person;
}

}  // namespace

TEST(TaskInWindow, PagesLookFinishedInEveryLanguage) {
    const char* folder = std::getenv("NORVANTA_E2E_SCREENSHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    ensure_qt();
    CloudService cloud;
    ASSERT_TRUE(cloud.start());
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
        Sandbox sandbox;
        Program program(sandbox, {});
        ASSERT_TRUE(program.attach()) << program.error_output();
        ASSERT_TRUE(sign_in_with_form(program, person->email, kPassword, locale)) << locale;
        // Today adopts the stored language; the pages opened from it keep it.
        ASSERT_TRUE(page_true(
            program, "document.querySelector('[data-testid=hero-title]')?.textContent === " + js(titles[1]), 30000))
            << locale;
        const std::vector<std::tuple<std::string, std::string, std::string>> pages = {
            {"task", "/task/" + person->report_id + "?from=tasks", "[data-testid=task-step]"},
            {"tasks", "/tasks", "[data-testid=timeline-row]"},
            {"inbox", "/inbox", "[data-testid=inbox-card]"},
            {"focus", "/focus?task=" + person->report_id + "&step=&entry=hero-next-action",
             "[data-testid=focus-session]"},
        };
        for (auto [width, height] : {std::pair{1280, 800}, std::pair{390, 844}}) {
            program.devtools(
                "Emulation.setDeviceMetricsOverride",
                Json{{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 768}});
            for (const auto& [name, route, ready] : pages) {
                go_inside(program, route);
                ASSERT_TRUE(page_true(program, "!!document.querySelector(" + js(ready) + ")", 30000))
                    << locale << " " << name;
                wait_until([] { return false; }, 600);
                auto shot = program.devtools("Page.captureScreenshot", Json{{"format", "png"}});
                ASSERT_TRUE(shot && shot->contains("data"));
                QFile file(QString("%1/window-%2-%3-%4x%5.png")
                               .arg(folder, QString::fromStdString(name), QString::fromStdString(locale))
                               .arg(width)
                               .arg(height));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray::fromBase64(QByteArray::fromStdString((*shot)["data"].get<std::string>())));
            }
        }
    }
}

TEST(TaskInWindow, OpenFromTodayBreakDownAndFocusOnTheFirstStep) {
    ensure_qt();
    CloudService cloud;
    ASSERT_TRUE(cloud.start()) << "the development cloud service did not come up on port " << kCloudPort;
    auto person = seed_person("Plan the garden");
    ASSERT_TRUE(person);

    Sandbox sandbox;
    Program program(sandbox, {});
    ASSERT_TRUE(program.attach()) << program.error_output();
    ASSERT_TRUE(sign_in_with_form(program, person->email, kPassword, "en-US")) << program.error_output();

    // Open the task from its row: without steps it opens the task page, not the focus page.
    const std::string row = row_selector(person->report_id);
    ASSERT_TRUE(click(program, row + " [data-testid=row-title]")) << program.error_output();
    ASSERT_TRUE(page_true(
        program, "location.pathname === " + js("/task/" + person->report_id) + " && location.search === '?from=today'",
        30000))
        << program.evaluate("location.href").value_or(Json());

    // Break it down: the steps come from the service through the window's http module.
    ASSERT_TRUE(click(program, "[data-testid=task-redecompose]"))
        << program.evaluate("document.body.innerText.slice(0, 800)").value_or(Json());
    ASSERT_TRUE(page_true(program, "document.querySelectorAll('[data-testid=task-step]').length >= 2", 30000))
        << program.evaluate("document.body.innerText.slice(0, 800)").value_or(Json());
    auto first_step = program.evaluate("document.querySelector('[data-testid=task-step]').dataset.stepId");
    auto first_title = program.evaluate("document.querySelector('[data-testid=task-step-title]').value");
    ASSERT_TRUE(first_step && first_step->is_string() && first_title && first_title->is_string());

    // Start: the task goes in progress and Today opens; its row now leads to the focus page.
    ASSERT_TRUE(click(program, "[data-testid=task-start-action]"));
    ASSERT_TRUE(page_true(program, "location.pathname === '/today'", 30000))
        << program.evaluate("location.href").value_or(Json());
    ASSERT_TRUE(click(program, row + " [data-testid=row-title]"));
    ASSERT_TRUE(page_true(
        program, "location.pathname === '/focus' && !!document.querySelector('[data-testid=focus-start]')", 30000))
        << program.evaluate("location.href + ' ' + document.body.innerText.slice(0, 600)").value_or(Json());
    EXPECT_EQ(program.evaluate("new URLSearchParams(location.search).get('step')"), *first_step);

    // The session runs on that step.
    ASSERT_TRUE(click(program, "[data-testid=focus-start]"));
    EXPECT_TRUE(page_true(program,
                          "document.querySelector('[data-testid=focus-session]')?.dataset.status === 'active' &&"
                          " document.querySelector('[data-testid=focus-title]')?.textContent === " +
                              js(first_title->get<std::string>()),
                          30000))
        << program.evaluate("document.body.innerText.slice(0, 600)").value_or(Json()) << program.error_output();
}
