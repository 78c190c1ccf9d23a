// Toasts in each language: the toast area's name, its close button, `<html lang>` and a count of 1
// and of 2 are that language's.
#include "toasts_in_window.h"

using namespace e2e;
using namespace e2e::toasts_window;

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
    for (const auto& c : kLanguageCases) {
        SCOPED_TRACE(c.locale);
        next_run();
        const std::string locale = c.locale;
        ASSERT_TRUE(sign_in_seeded(
            "window-lang-" + locale,
            [&](const std::string& address) {
                Json overdue = task(address, "Pay the electricity bill");
                overdue["scheduled_at"] = iso_days_ago(2);
                return person(address, locale, Json::array({overdue}));
            },
            locale));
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
