// The Today text view in the real program's window, against the development cloud service: sign
// in, open the checklist text, type into it, and after a reload see the tree the service saved.
// Done lines read clearly (no serious axe finding) in every language. With NORVANTA_E2E_SCREENSHOTS
// set to a folder, the view is also photographed at 1280x800 and 390x844 in every language.
#include <gtest/gtest.h>

#include <QString>
#include <csignal>
#include <sys/types.h>

#include "axe_check.h"
#include "in_window.h"
#include "text_editor.h"

using namespace e2e;

class TodayTextInWindow : public InWindow {};

namespace {

std::optional<std::string> seed_text_person(const std::string& locale, const std::vector<std::string>& titles) {
    const std::string email = unique_email("window-text");
    Json body = {
        {"users", Json::array({seed_account(email, locale, "text")})},
        {"tasks",
         Json::array({
             {{"user", email},
              {"title", titles[0]},
              {"status", "active"},
              {"steps", Json::array({{{"title", titles[1]}},
                                     {{"title", titles[2]}, {"substeps", Json::array({{{"title", titles[3]}}})}}})}},
             {{"user", email}, {"title", titles[4]}, {"status", "active"}},
         })},
    };
    if (!seed(body, "tasks")) return std::nullopt;
    return email;
}

// Signs in with a session the service hands out for `email` (the sign-in form has its own
// tests): the session cookie goes into the engine's cookie store, which the program's HTTP module
// shares, and the page opens "/today".
::testing::AssertionResult sign_in(Program& program, const std::string& email, const std::string& locale) {
    auto session = control("POST", "/session", Json{{"email", email}});
    if (!session || !session->contains("cookie")) return ::testing::AssertionFailure() << "no session for " << email;
    const Json& cookie = (*session)["cookie"];
    auto set =
        program.devtools("Network.setCookie", Json{{"name", cookie["name"]},
                                                   {"value", cookie["value"]},
                                                   {"url", "http://127.0.0.1:" + std::to_string(kCloudPort) + "/"},
                                                   {"secure", true},
                                                   {"httpOnly", true},
                                                   {"sameSite", "None"}});
    if (!set) return ::testing::AssertionFailure() << "the cookie was not taken";
    program.evaluate("localStorage.setItem('kelvra-app-web:pre-auth-locale:v1', " + js_string(locale) + "); true");
    program.devtools("Page.addScriptToEvaluateOnNewDocument",
                     Json{{"source",
                           "window.__errs = []; addEventListener('error', e => window.__errs.push(String(e.error && "
                           "e.error.stack || e.message)));"
                           " addEventListener('unhandledrejection', e => window.__errs.push('rejection: ' + "
                           "String(e.reason && e.reason.stack || e.reason)));"
                           " const ce = console.error; console.error = (...a) => { window.__errs.push(a.map(x => "
                           "String(x && x.stack || x)).join(' ')); ce(...a); };"}});
    navigate(program, "/today/?taskView=text");
    if (!page_true(program,
                   "location.pathname === '/today' && !!document.querySelector('[data-testid=checklist-text-mode]')",
                   60000))
        return ::testing::AssertionFailure()
               << "no text view at " << program.evaluate("location.href").value_or(Json()) << " "
               << program.evaluate("document.body.innerText.slice(0, 400)").value_or(Json())
               << program.evaluate("JSON.stringify(window.__errs)").value_or(Json());
    return ::testing::AssertionSuccess();
}

// How many saves of the checklist the service has been sent since its request log was cleared.
int checklist_saves() {
    auto log = control("GET", "/requests");
    int saves = 0;
    if (log && log->contains("requests"))
        for (const Json& request : (*log)["requests"])
            if (request.value("method", "") == "POST" && request.value("path", "") == "/api/v1/tasks/batch-tree-mutate")
                ++saves;
    return saves;
}
const char* kSyncState = "document.querySelector('[data-testid=checklist-sync-label]')?.dataset.syncState";

}  // namespace

TEST_F(TodayTextInWindow, TypedChangesAreSavedAndComeBackAfterAReload) {
    ASSERT_TRUE(start_cloud());
    auto email = seed_text_person("en-US", {"Write the weekly report", "Outline three highlights", "Draft the summary",
                                            "Intro", "Call the dentist"});
    ASSERT_TRUE(email);

    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(sign_in(program, *email, "en-US")) << program.error_output();

    // The address asks for the text view: the page opens the checklist.
    ASSERT_TRUE(page_true(program, "!!document.querySelector('.cm-content')", 60000))
        << program.evaluate("location.href + ' ' + document.body.innerText.slice(0, 600)").value_or(Json())
        << program.evaluate("JSON.stringify(window.__errs)").value_or(Json());
    EXPECT_EQ(
        program.evaluate(kEditorText),
        Json(
            "# Today\n[] Write the weekly report\n  [] Outline three highlights\n  [] Draft the summary\n    [] Intro\n"
            "[] Call the dentist\n\n# Tomorrow"));

    // Tick the dentist, add a task below it, and move "Intro" up to a step of its own.
    // "[] Call the dentist": from its end back over the title and the space, between the brackets.
    ASSERT_TRUE(click_line_end(program, "Call the dentist"));
    for (int i = 0; i < 18; ++i) press_key(program, "ArrowLeft", 37);
    type_text(program, "x");
    ASSERT_TRUE(click_line_end(program, "Call the dentist"));
    press_enter(program);
    type_text(program, "Book the venue @16:30");
    ASSERT_TRUE(click_line_end(program, "Intro"));
    press_key(program, "Tab", 9, 8);  // Shift+Tab

    const std::string expected =
        "# Today\n[] Write the weekly report\n  [] Outline three highlights\n  [] Draft the summary\n  [] Intro\n"
        "[x] Call the dentist\n[] Book the venue @16:30\n\n# Tomorrow";
    ASSERT_TRUE(page_true(program, std::string(kEditorText) + " === " + js_string(expected), 10000))
        << program.evaluate(kEditorText).value_or(Json());
    // Saved, with nothing typed since: a save that ended before the last edit also reads "saved"
    // until the next one starts, while the view already shows the text as not synced.
    ASSERT_TRUE(page_true(program, std::string(kSaveState) + " === 'saved' && " + kSyncState + " === 'synced'", 30000))
        << program.evaluate(kSaveState).value_or(Json()) << " " << program.evaluate(kSyncState).value_or(Json())
        << program.error_output();

    // A reload without the session's draft shows what the service holds.
    program.evaluate("sessionStorage.clear(); true");
    program.devtools("Page.reload", Json::object());
    ASSERT_TRUE(page_true(program, "location.pathname === '/today' && !!document.querySelector('.cm-content')", 30000));
    EXPECT_TRUE(page_true(program, std::string(kEditorText) + " === " + js_string(expected), 15000))
        << program.evaluate(kEditorText).value_or(Json());
    EXPECT_EQ(program.evaluate(kSaveState), Json("idle"));
}

// The program quits (SIGTERM, as a session that ends sends it) while a typed line waits for its save
// delay: the wind-down saves it, and the next start shows it.
TEST_F(TodayTextInWindow, ALineTypedRightBeforeAQuitIsThereAfterTheNextStart) {
    ASSERT_TRUE(start_cloud());
    auto email = seed_text_person("en-US", {"Write the weekly report", "Outline three highlights", "Draft the summary",
                                            "Intro", "Call the dentist"});
    ASSERT_TRUE(email);
    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(sign_in(program, *email, "en-US")) << program.error_output();
    ASSERT_TRUE(page_true(program, "!!document.querySelector('.cm-content')", 60000));

    // A line typed, then the quit while it waits for its save delay. On a busy machine the delay
    // may pass before the quit can be sent: that line is saved as usual (and "saved" shown a while),
    // and the next one is tried.
    std::string before = "Call the dentist";
    std::string typed;
    bool inside_delay = false;
    for (int attempt = 1; attempt <= 5 && !inside_delay; ++attempt) {
        ASSERT_TRUE(control("DELETE", "/requests"));
        typed = "Book the venue " + std::to_string(attempt);
        ASSERT_TRUE(click_line_end(program, before));
        press_enter(program);
        type_text(program, typed);
        // Still inside the save delay: the line is in, and no save has started.
        inside_delay = program.evaluate(std::string(kSaveState) + " === 'idle' && " + kEditorText + ".includes(" +
                                        js_string(before + "\n[] " + typed + "\n") + ")") == Json(true) &&
                       checklist_saves() == 0;
        if (!inside_delay)
            ASSERT_TRUE(
                page_true(program, std::string(kSaveState) + " === 'idle' && " + kSyncState + " === 'synced'", 30000))
                << program.evaluate(kSaveState).value_or(Json()) << " " << program.error_output();
        before = typed;
    }
    ASSERT_TRUE(inside_delay) << "every line's save delay passed before the quit could be sent";
    ASSERT_EQ(::kill(pid_t(program.pid()), SIGTERM), 0);
    ASSERT_TRUE(program.wait_for_exit(30000)) << program.error_output();
    EXPECT_EQ(program.exit_code(), 0) << program.error_output();

    // A new start has no draft of the last one: the text comes from the service.
    ASSERT_TRUE(launch());
    ASSERT_TRUE(sign_in(this->program(), *email, "en-US")) << this->program().error_output();
    EXPECT_TRUE(
        page_true(this->program(), std::string(kEditorText) + ".includes(" + js_string("[] " + typed) + ")", 30000))
        << this->program().evaluate(kEditorText).value_or(Json());
    EXPECT_EQ(checklist_saves(), 1);
}

TEST_F(TodayTextInWindow, LooksFinishedInEveryLanguage) {
    const std::string folder = screenshot_folder();
    if (folder.empty()) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    ASSERT_TRUE(start_cloud());
    const std::vector<std::pair<std::string, std::vector<std::string>>> locales = {
        {"en-US",
         {"Write the weekly report", "Outline three highlights", "Draft the summary", "Intro", "Call the dentist"}},
        {"zh-CN", {"写周报", "列出三个亮点", "起草总结", "开头", "给牙医打电话"}},
        {"fr-FR",
         {"Rédiger le rapport hebdomadaire", "Lister trois points forts", "Écrire le résumé", "Introduction",
          "Appeler le dentiste"}},
        {"es-ES",
         {"Escribir el informe semanal", "Anotar tres logros", "Redactar el resumen", "Introducción",
          "Llamar al dentista"}},
    };
    for (const auto& [locale, titles] : locales) {
        auto email = seed_text_person(locale, titles);
        ASSERT_TRUE(email);
        next_run();
        ASSERT_TRUE(launch());
        Program& program = this->program();
        ASSERT_TRUE(sign_in(program, *email, locale)) << locale;
        ASSERT_TRUE(page_true(program, "!!document.querySelector('.cm-content')", 60000)) << locale;
        // "[] <title>" becomes "[y] <title>": back over the title and the space to between the
        // brackets, where an unknown mark makes the box invalid (a bracket inside a title is text).
        ASSERT_TRUE(click_line_end(program, titles[4]));
        for (int i = 0; i < QString::fromStdString(titles[4]).size() + 2; ++i) press_key(program, "ArrowLeft", 37);
        type_text(program, "y");
        ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=checklist-diagnostics]')", 10000))
            << locale << " " << program.evaluate(kEditorText).value_or(Json());
        for (auto [width, height] : kShotSizes)
            ASSERT_TRUE(shoot(program, width, height, shot_path(folder, "today-text", locale, width, height)));
    }
}

TEST_F(TodayTextInWindow, DoneLinesReadClearlyInEveryLanguage) {
    ASSERT_TRUE(start_cloud());
    const std::string folder = screenshot_folder();
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        const std::string email = unique_email("window-text-done");
        Json body = {
            {"users", Json::array({seed_account(email, locale, "text")})},
            {"tasks",
             Json::array({{{"user", email},
                           {"title", "Write the weekly report"},
                           {"status", "active"},
                           {"steps", Json::array({{{"title", "Outline three highlights"}, {"is_completed", true}},
                                                  {{"title", "Draft the summary"}}})}}})},
        };
        ASSERT_TRUE(seed(body, "tasks"));
        next_run();
        ASSERT_TRUE(launch());
        Program& program = this->program();
        ASSERT_TRUE(sign_in(program, email, locale));
        ASSERT_TRUE(page_true(program, "!!document.querySelector('.cm-checklist-done')", 60000));
        for (auto [width, height] : kShotSizes) {
            ASSERT_TRUE(set_window_size(program, width, height));
            pause(400);
            EXPECT_EQ(axe_findings(program), Json::array()) << width;
            if (!folder.empty())
                EXPECT_TRUE(shoot(program, width, height, shot_path(folder, "today-text-done", locale, width, height)));
        }
    }
}

// Every kind of line reads clearly in both themes: done and open steps, a sub-step, the active
// line (on a header), the line numbers; and the task page's done steps too (no serious axe finding,
// contrast included).
TEST_F(TodayTextInWindow, EveryLineReadsClearlyInBothThemes) {
    ASSERT_TRUE(start_cloud());
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        const std::string email = unique_email("window-text-theme");
        Json body = {
            {"users", Json::array({seed_account(email, "en-US", "text")})},
            {"tasks",
             Json::array({{{"user", email},
                           {"title", "Write the weekly report"},
                           {"status", "active"},
                           {"steps", Json::array({{{"title", "Outline three highlights"}, {"is_completed", true}},
                                                  {{"title", "Draft the summary"},
                                                   {"substeps", Json::array({{{"title", "Ask Sam"}}})}}})}}})},
        };
        auto seeded = seed(body, "tasks");
        ASSERT_TRUE(seeded);
        next_run();
        ASSERT_TRUE(launch());
        Program& program = this->program();
        program.evaluate("localStorage.setItem('norvanta-theme', " + js_string(theme) + "), true");
        ASSERT_TRUE(sign_in(program, email, "en-US"));
        ASSERT_TRUE(page_true(program,
                              "document.documentElement.dataset.theme === " + js_string(theme) +
                                  " && !!document.querySelector('.cm-checklist-done') && "
                                  "!!document.querySelector('.cm-lineNumbers .cm-gutterElement')",
                              60000));
        // The active line on a header line.
        ASSERT_TRUE(mouse_click(program, ".cm-checklist-header"));
        ASSERT_TRUE(page_true(program, "!!document.querySelector('.cm-activeLine .cm-checklist-header')", 10000));
        EXPECT_EQ(axe_findings(program), Json::array()) << "the text view";

        ASSERT_TRUE(open_page(program, "/task/" + seeded_id(*seeded, "tasks")));
        ASSERT_TRUE(wait_for_react(program, "[data-testid=task-step]", 60000));
        EXPECT_EQ(axe_findings(program), Json::array()) << "the task page";
    }
}
