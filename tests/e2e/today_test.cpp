// The Today page in the real program's window, against the development cloud service: sign in,
// land on "/today" with the seeded tasks, complete one from its row menu. With
// NORVANTA_E2E_SCREENSHOTS set to a folder, the page is also photographed at 1280x800 and 390x844
// in every language.
#include <gtest/gtest.h>

#include "in_window.h"

using namespace e2e;

class TodayInWindow : public InWindow {};

namespace {

struct Seeded {
    std::string email;
    std::string report_id;
};

std::optional<Seeded> seed_today_person(const std::string& locale, const Json& titles) {
    Seeded person{unique_email("window-today"), ""};
    Json body = {
        {"users", Json::array({seed_account(person.email, locale)})},
        {"tasks", Json::array({
                      {{"user", person.email},
                       {"title", titles["report"]},
                       {"must_do_today", true},
                       {"status", "active"},
                       {"steps", Json::array({{{"title", titles["outline"]}, {"estimated_minutes", 10}},
                                              {{"title", titles["draft"]}}})}},
                      {{"user", person.email}, {"title", titles["dentist"]}, {"status", "draft"}},
                  })},
    };
    auto seeded = seed(body, "tasks");
    if (!seeded) return std::nullopt;
    person.report_id = seeded_id(*seeded, "tasks");
    return person;
}

std::string row_selector(const std::string& id) {
    return "[data-testid=timeline-row][data-task-id=" + js_string(id) + "]";
}

const Json kEnglish = {{"report", "Write the weekly report"},
                       {"outline", "Outline three highlights"},
                       {"draft", "Draft the summary"},
                       {"dentist", "Call the dentist"}};

}  // namespace

TEST_F(TodayInWindow, SignInShowsTheSeededDayAndCompletesATask) {
    ASSERT_TRUE(start_cloud());
    auto person = seed_today_person("en-US", kEnglish);
    ASSERT_TRUE(person);

    ASSERT_TRUE(launch_signed_in(person->email, "en-US"));
    Program& program = this->program();

    // The seeded tasks are shown, the hero proposes the must-do task's first step.
    const std::string report = row_selector(person->report_id);
    ASSERT_TRUE(page_true(program, "!!document.querySelector(" + js_string(report) + ")", 30000))
        << program.error_output();
    EXPECT_TRUE(page_true(program,
                          "[...document.querySelectorAll('[data-testid=row-title]')].map(e => e.textContent).join('|')"
                          " === 'Write the weekly report|Call the dentist'",
                          10000));
    EXPECT_EQ(program.evaluate("document.querySelector('[data-testid=hero-title]')?.textContent"),
              Json("Outline three highlights"));

    // Complete it from the row menu: the row turns completed after the service answered.
    ASSERT_EQ(program.evaluate("document.querySelector(" + js_string(report + " [data-testid=row-menu-button]") +
                               ").click(); true"),
              Json(true));
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=row-complete]')", 10000));
    program.evaluate("document.querySelector('[data-testid=row-complete]').click(); true");
    EXPECT_TRUE(
        page_true(program, "document.querySelector(" + js_string(report) + ")?.dataset.kind === 'completed'", 30000))
        << program.error_output();
    // The hero moved on to the next open task.
    EXPECT_TRUE(page_true(
        program, "document.querySelector('[data-testid=hero-title]')?.textContent === 'Call the dentist'", 30000));
}

TEST_F(TodayInWindow, LooksFinishedInEveryLanguage) {
    const std::string folder = screenshot_folder();
    if (folder.empty()) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    ASSERT_TRUE(start_cloud());
    const std::vector<std::pair<std::string, Json>> locales = {
        {"en-US", kEnglish},
        {"zh-CN",
         {{"report", "写周报"}, {"outline", "列出三个亮点"}, {"draft", "起草总结"}, {"dentist", "给牙医打电话"}}},
        {"fr-FR",
         {{"report", "Rédiger le rapport hebdomadaire"},
          {"outline", "Lister trois points forts"},
          {"draft", "Écrire le résumé"},
          {"dentist", "Appeler le dentiste"}}},
        {"es-ES",
         {{"report", "Escribir el informe semanal"},
          {"outline", "Anotar tres logros"},
          {"draft", "Redactar el resumen"},
          {"dentist", "Llamar al dentista"}}},
    };
    for (const auto& [locale, titles] : locales) {
        auto person = seed_today_person(locale, titles);
        ASSERT_TRUE(person);
        next_run();
        ASSERT_TRUE(launch_signed_in(person->email, locale)) << locale;
        Program& program = this->program();
        ASSERT_TRUE(page_true(program,
                              "document.querySelector('[data-testid=hero-title]')?.textContent === " +
                                  js_string(titles["outline"].get<std::string>()),
                              30000))
            << locale;
        for (auto [width, height] : kShotSizes)
            ASSERT_TRUE(shoot(program, width, height, shot_path(folder, "today", locale, width, height)));
    }
}
