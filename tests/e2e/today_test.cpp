// The Today page in the real program's window, against the development cloud service: sign in,
// land on "/today" with the seeded tasks, complete one from its row menu; by the keyboard alone,
// the view choice is one radio group, the assistant button's hints show on focus and hide on
// Escape, and rows deleted one after another leave the focus in the list. With
// NORVANTA_E2E_SCREENSHOTS set to a folder, the page is also photographed at 1280x800 and 390x844
// in every language.
#include <gtest/gtest.h>

#include "in_window.h"
#include "text_editor.h"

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

namespace {

// A key press that also types its character (Enter and Space press a focused button).
void press_typing(Program& program, const std::string& key, int code, const std::string& text) {
    program.devtools(
        "Input.dispatchKeyEvent",
        Json{{"type", "keyDown"}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", code}, {"text", text}});
    program.devtools("Input.dispatchKeyEvent",
                     Json{{"type", "keyUp"}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", code}});
}

// What holds the focus: "row <title>", "heading", "radio <test id>", or the element.
const char* kFocused = R"JS((() => {
  const el = document.activeElement;
  const row = el?.closest("[data-testid=timeline-row]");
  if (row) return "row " + row.querySelector("[data-testid=row-title]")?.textContent;
  if (el?.matches("h2") && el.closest("[data-testid=timeline-section]")) return "heading";
  if (el?.getAttribute("role") === "radio") return "radio " + el.getAttribute("data-testid") + " " + el.getAttribute("aria-checked");
  return (el?.tagName ?? "none") + " " + (el?.id || el?.getAttribute("data-testid") || "");
})())JS";

}  // namespace

TEST_F(TodayInWindow, ByTheKeyboardTheViewsAreOneRadioGroupHintsShowAndDeletedRowsLeaveTheFocusInTheList) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-today-keys");
    Json tasks = Json::array();
    for (const char* title : {"Water the plants", "Call the dentist", "Post the letter"})
        tasks.push_back({{"user", email}, {"title", title}, {"must_do_today", true}, {"status", "active"}});
    ASSERT_TRUE(seed(Json{{"users", Json::array({seed_account(email, "en-US")})}, {"tasks", tasks}}, "tasks"));
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(page_true(program, "document.querySelectorAll('[data-testid=timeline-row]').length === 3", 30000))
        << program.error_output();

    // The view choice: one tab stop, the arrows choose and keep the focus on the group.
    const std::string group = "[data-testid=today-mode-switch] [role=radiogroup]";
    ASSERT_TRUE(wait_for_react(program, group + " [aria-checked=true]"));
    EXPECT_EQ(
        program.evaluate("document.querySelectorAll(" + js_string(group + " [role=radio]") +
                         ").length - document.querySelectorAll(" + js_string(group + " [tabindex='-1']") + ").length"),
        Json(1));
    program.evaluate("document.querySelector(" + js_string(group + " [aria-checked=true]") + ").focus(); true");
    press_key(program, "Home", 36);
    EXPECT_TRUE(page_true(program, std::string(kFocused) + " === 'radio mode-text true'", 10000))
        << program.evaluate(kFocused).value_or(Json());
    press_key(program, "End", 35);
    EXPECT_TRUE(page_true(program, std::string(kFocused) + " === 'radio mode-default true'", 10000))
        << program.evaluate(kFocused).value_or(Json());

    // The assistant button's hints: shown while it holds the focus, hidden by Escape.
    program.evaluate("document.querySelector('#aiFabDesktop').focus(); true");
    EXPECT_TRUE(page_true(program, "!!document.querySelector('[role=tooltip][data-layer=tooltip]')", 10000));
    press_key(program, "Escape", 27);
    EXPECT_TRUE(page_true(program, "!document.querySelector('[role=tooltip]')", 10000));
    EXPECT_EQ(program.evaluate("document.activeElement?.id"), Json("aiFabDesktop"));

    // Rows deleted by the keyboard: the focus goes to the next row, else the previous, else the
    // list's heading.
    const auto delete_row = [&](const std::string& title) {
        const std::string row =
            "[...document.querySelectorAll('[data-testid=timeline-row]')].find((r) => r.textContent.includes(" +
            js_string(title) + "))";
        program.evaluate("(" + row + ").querySelector('[data-testid=row-menu-button]').focus(); true");
        press_typing(program, "Enter", 13, "\r");
        EXPECT_TRUE(page_true(program, "!!document.querySelector('[data-testid=row-delete]')", 10000)) << title;
        program.evaluate("document.querySelector('[data-testid=row-delete]').focus(); true");
        press_typing(program, "Enter", 13, "\r");
        EXPECT_TRUE(page_true(program, "!!document.querySelector('[data-testid=row-delete-confirm]')", 10000)) << title;
        program.evaluate("document.querySelector('[data-testid=row-delete-confirm]').focus(); true");
        press_typing(program, "Enter", 13, "\r");
        EXPECT_TRUE(page_true(program, "!" + row, 15000)) << title;
        pause(600);
        return program.evaluate(kFocused).value_or(Json());
    };
    EXPECT_EQ(delete_row("Call the dentist"), Json("row Post the letter"));
    EXPECT_EQ(delete_row("Post the letter"), Json("row Water the plants"));
    EXPECT_EQ(delete_row("Water the plants"), Json("heading"));
    EXPECT_TRUE(program.running()) << program.error_output();
}
