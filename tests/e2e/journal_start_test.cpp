// The Today text view's lines left in the journal reach the service at the next start, whatever
// page opens first: lines typed through the X server into the text view while the service refuses
// every save, the program killed (SIGKILL: no wind-down), and started again on the inbox. The
// lines are then on the service before the text view is opened, and the text view shows them.
// Where the tasks changed meanwhile, nothing is sent over them: the text view offers the conflict.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

#include "in_window.h"
#include "own_display.h"
#include "text_editor.h"
#include "typed_fields.h"
#include "window_manager.h"

using namespace e2e;

namespace {

const char* const kLines[] = {"Book the venue", "Order the flowers"};
const char* const kChanged = "Changed on another device";

struct TodayPerson {
    std::string email;
    std::string other_task_id;  // "Plan the garden"
};

// How many of the typed lines the service holds as tasks.
int lines_held(const TodayPerson& person) {
    auto list = as_person(person.email, "GET", "/tasks?limit=100");
    int held = 0;
    if (list)
        for (const Json& row : list->value("tasks", Json::array()))
            for (const char* line : kLines)
                if (row.value("title", "") == line) ++held;
    return held;
}

// The text view's lines include the typed ones, under "Call the dentist".
std::string typed_lines_shown() {
    return std::string(kEditorText) + ".includes('[] Call the dentist\\n[] " + kLines[0] + "\\n[] " + kLines[1] + "')";
}

// The service's tasks as the end of the first run left them, and meanwhile.
enum class Meanwhile { Unchanged, Changed };

class JournalAtStart : public TypingWindow, public ::testing::WithParamInterface<Meanwhile> {
protected:
    // Opens the text view and waits for its lines.
    ::testing::AssertionResult open_text_view() {
        if (!open_page(program(), "/today/?taskView=text") ||
            !page_true(program(),
                       "!!document.querySelector('.cm-content') && " + std::string(kEditorText) +
                           ".includes('Call the dentist')",
                       60000))
            return ::testing::AssertionFailure() << "no text view: " << page_path(program());
        return ::testing::AssertionSuccess();
    }

    // The program started again, its first page the inbox (signed in through the form, where a
    // kill left the session's cookie unwritten, with the inbox as the page to go on to).
    ::testing::AssertionResult start_again_on_inbox(const TodayPerson& person) {
        auto launched = launch(options());
        if (!launched) return launched;
        if (!open_page(program(), "/inbox"))
            return ::testing::AssertionFailure() << "no inbox: " << page_path(program());
        if (!page_true(program(),
                       "!!document.querySelector('[data-testid=login-submit]') || "
                       "!!document.querySelector('[data-testid=inbox-capture]')",
                       60000))
            return ::testing::AssertionFailure() << "neither the inbox nor asked to sign in: " << page_path(program());
        if (page_path(program()) != "/inbox") {
            if (!open_page(program(), "/login/?next=%2Finbox") ||
                !wait_for_react(program(), "[data-testid=login-submit]", 30000))
                return ::testing::AssertionFailure() << "no sign-in form: " << page_path(program());
            program().evaluate(
                "(() => { const set = (sel, v) => { const el = document.querySelector(sel);"
                " Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, v);"
                " el.dispatchEvent(new Event('input', { bubbles: true })); };"
                " set('#login-email', " +
                js_string(person.email) + "); set('#login-password', " + js_string(kSeedPassword) +
                "); document.querySelector('[data-testid=login-submit]').click(); return true; })()");
            if (!page_true(program(), "location.pathname === '/inbox'", 30000))
                return ::testing::AssertionFailure() << "signed in to " << page_path(program());
        }
        if (!wait_for_react(program(), "[data-testid=inbox-capture]", 60000))
            return ::testing::AssertionFailure() << "no inbox: " << page_path(program());
        return ::testing::AssertionSuccess();
    }
};

TEST_P(JournalAtStart, SendsTheTextViewsLinesWhateverPageOpensFirst) {
    const bool changed = GetParam() == Meanwhile::Changed;
    TodayPerson person{unique_email("journal-start"), ""};
    auto seeded = seed(
        Json{{"users", Json::array({seed_account(person.email, "en-US")})},
             {"tasks", Json::array({{{"user", person.email}, {"title", "Plan the garden"}, {"status", "active"}},
                                    {{"user", person.email}, {"title", "Call the dentist"}, {"status", "active"}}})}},
        "tasks");
    ASSERT_TRUE(seeded);
    person.other_task_id = seeded_id(*seeded, "tasks");

    ASSERT_TRUE(launch_signed_in(person.email, "en-US", options())) << program().error_output();
    ASSERT_TRUE(set_window_size(program(), 1280, 800));
    ASSERT_TRUE(open_text_view());
    // Every save of the text view fails until the end: the lines stay with the program.
    ASSERT_TRUE(
        control("POST", "/fail-next",
                Json{{"method", "POST"}, {"path", "/tasks/batch-tree-mutate"}, {"status", 503}, {"count", 1000}}));
    ASSERT_TRUE(display_.click(program(), ".cm-content"));
    ASSERT_TRUE(click_line_end(program(), "Call the dentist"));
    for (const char* line : kLines) {
        ASSERT_TRUE(display_.press_enter());
        ASSERT_TRUE(display_.type(line));
    }
    ASSERT_TRUE(page_true(program(), typed_lines_shown(), 20000)) << program().evaluate(kEditorText).value_or(Json());
    ASSERT_TRUE(page_true(program(), std::string(kSaveState) + " === 'retryable_error'", 30000));
    ASSERT_TRUE(wait_until([&] { return journal_holds(sandbox(), kLines[1]); }, 10000)) << "not in the journal";
    ASSERT_EQ(::kill(pid_t(program().pid()), SIGKILL), 0);
    ASSERT_TRUE(program().wait_for_exit(30000));
    ASSERT_TRUE(control("DELETE", "/fail-next"));
    ASSERT_EQ(lines_held(person), 0) << "a save got through before the end";
    if (changed)
        ASSERT_TRUE(as_person(person.email, "PATCH", "/tasks/" + person.other_task_id, Json{{"title", kChanged}}));

    ASSERT_TRUE(start_again_on_inbox(person)) << program().error_output();
    if (!changed) {
        // On the service while the inbox shows, the text view never opened; then out of the journal.
        EXPECT_TRUE(wait_until([&] { return lines_held(person) == 2; }, 30000))
            << "the service holds " << lines_held(person) << " of the lines";
        EXPECT_EQ(page_path(program()), "/inbox");
        EXPECT_FALSE(program().evaluate("!!document.querySelector('.cm-content')").value_or(Json(true)).get<bool>());
        EXPECT_TRUE(wait_until([&] { return !journal_holds(sandbox(), kLines[1]); }, 30000));
        // The text view shows them as the service's own, with nothing left to save or offer.
        ASSERT_TRUE(open_text_view());
        EXPECT_TRUE(page_true(program(), typed_lines_shown() + " && " + kSaveState + " === 'idle'", 30000))
            << program().evaluate(kEditorText).value_or(Json());
        EXPECT_EQ(lines_held(person), 2) << "sent twice";
    } else {
        // Nothing is sent over the changed tasks: the text view (which reads the tasks only once
        // the start's replay has ended) offers both, and the lines wait in the journal.
        ASSERT_TRUE(open_text_view());
        EXPECT_TRUE(page_true(
            program(), "!!document.querySelector('[data-testid=checklist-conflict-dialog]') && " + typed_lines_shown(),
            30000))
            << program().evaluate(kEditorText).value_or(Json());
        EXPECT_EQ(lines_held(person), 0) << "sent over the tasks changed meanwhile";
        EXPECT_TRUE(journal_holds(sandbox(), kLines[1]));
    }
}

INSTANTIATE_TEST_SUITE_P(Meanwhile, JournalAtStart, ::testing::Values(Meanwhile::Unchanged, Meanwhile::Changed),
                         [](const ::testing::TestParamInfo<Meanwhile>& info) {
                             return std::string(info.param == Meanwhile::Changed ? "Changed" : "Unchanged");
                         });

}  // namespace
