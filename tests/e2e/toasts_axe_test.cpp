// Today, the full list, the inbox and a task page with their content (and the toasts over them)
// show no serious axe-core finding.
#include "toasts_in_window.h"

using namespace e2e;
using namespace e2e::toasts_window;

TEST_F(ToastsInWindow, SignedInPagesWithTheirContentHaveNoSeriousAxeFinding) {
    ASSERT_TRUE(sign_in_seeded("window-axe", [](const std::string& address) {
        Json overdue = task(address, "Pay the electricity bill");
        overdue["scheduled_at"] = iso_days_ago(2);
        overdue["steps"] = Json::array({{{"title", "Open the bank app"}}, {{"title", "Check the amount"}}});
        Json tasks = Json::array({overdue, task(address, "Water the plants")});
        for (int i = 1; i <= 60; ++i)
            tasks.push_back(task(address, "Finished errand " + std::to_string(i), "completed"));
        Json body = person(address, "en-US", tasks);
        body["inbox"] = Json::array({{{"user", address}, {"content", "Buy a birthday card"}}});
        return body;
    }));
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
