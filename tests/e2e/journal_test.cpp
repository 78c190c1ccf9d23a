// What a person typed is on disk from the moment it is typed until the service has it: typed through
// the X server into each kind of field, then the program killed (SIGKILL: no wind-down, nothing
// saved on the way out), and started again. The typed text is then stored and shown; also when the
// service refused every save until the end and is back at the start; and where the service's copy
// changed meanwhile, both are offered and neither is lost.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/types.h>

#include "in_window.h"
#include "own_display.h"
#include "text_editor.h"
#include "window_manager.h"

using namespace e2e;

// A namespace of its own: the suite's files compile as one unit, beside saves_on_end_test's fields.
namespace journal_cases {

enum class Field { TodayLine, TaskTitle, StepTitle, StepNote, InboxEditor, InboxCapture, DisplayName, ChatDraft };
constexpr Field kFields[] = {Field::TodayLine,   Field::TaskTitle,    Field::StepTitle,   Field::StepNote,
                             Field::InboxEditor, Field::InboxCapture, Field::DisplayName, Field::ChatDraft};

const char* name_of(Field field) {
    switch (field) {
    case Field::TodayLine: return "Today text line";
    case Field::TaskTitle: return "task title";
    case Field::StepTitle: return "step title";
    case Field::StepNote: return "step note";
    case Field::InboxEditor: return "inbox editor";
    case Field::InboxCapture: return "inbox capture";
    case Field::DisplayName: return "display name";
    case Field::ChatDraft: return "chat draft";
    }
    return "?";
}

// The service at the end of the first run and meanwhile.
enum class Service { Up, DownAtTheEnd, ChangedMeanwhile };

const char* name_of(Service service) {
    switch (service) {
    case Service::Up: return "Up";
    case Service::DownAtTheEnd: return "DownAtTheEnd";
    case Service::ChangedMeanwhile: return "ChangedMeanwhile";
    }
    return "?";
}

std::string typed_into(Field field) {
    switch (field) {
    case Field::TodayLine: return "Book the venue";
    case Field::TaskTitle: return "Plan the whole garden";
    case Field::StepTitle: return "Buy seeds and bulbs";
    case Field::StepNote: return "At the Saturday market";
    case Field::InboxEditor: return "Buy a card and a stamp";
    case Field::InboxCapture: return "Water the plants";
    case Field::DisplayName: return "Ada Lovelace";
    case Field::ChatDraft: return "Help me plan the afternoon";
    }
    return {};
}

const char* const kChanged = "Changed on another device";

const char* selector_of(Field field) {
    switch (field) {
    case Field::TaskTitle: return "[data-testid=task-title]";
    case Field::StepTitle: return "[data-testid=task-step-title]";
    case Field::StepNote: return "[data-testid=task-step-note]";
    case Field::InboxEditor: return "[data-testid=inbox-detail-content]";
    case Field::InboxCapture: return "[data-testid=inbox-capture]";
    case Field::DisplayName: return "[data-testid=account-name-field]";
    case Field::ChatDraft: return "[data-testid=chat-input]";
    case Field::TodayLine: return ".cm-content";
    }
    return "";
}

// Where the field's save goes, for the service's refusals.
std::pair<std::string, std::string> save_of(Field field, const std::string& task_id) {
    switch (field) {
    case Field::TodayLine: return {"POST", "/tasks/batch-tree-mutate"};
    case Field::TaskTitle: return {"PATCH", "/tasks/" + task_id};
    case Field::StepTitle:
    case Field::StepNote: return {"PATCH", "/tasks/" + task_id + "/steps/*"};
    case Field::InboxEditor: return {"PATCH", "/inbox/*"};
    case Field::InboxCapture: return {"POST", "/inbox"};
    case Field::DisplayName: return {"PATCH", "/settings/account"};
    case Field::ChatDraft: return {"POST", "/chat/*"};
    }
    return {};
}

struct Person {
    std::string email;
    std::string task_id;
    std::string step_id;
    std::string item_id;
    std::string other_task_id;  // "Call the dentist"
};

// A request to the service's API as `email` (a session of the test's own); its JSON, or nullopt.
std::optional<Json> as_person(const std::string& email, const std::string& method, const std::string& path,
                              const Json& body = Json()) {
    auto session = control("POST", "/session", Json{{"email", email}});
    if (!session || !session->contains("cookie")) return std::nullopt;
    const Json& cookie = (*session)["cookie"];
    std::string cookies = cookie["name"].get<std::string>() + "=" + cookie["value"].get<std::string>();
    std::string headers;
    if (method != "GET") {
        // A write carries the CSRF token in its cookie and its header, as the page sends it.
        HttpReply csrf = http_request(kCloudPort, "GET", "/api/v1/auth/csrf", {}, "Cookie: " + cookies + "\r\n");
        const Json token = norvanta::parse_json(csrf.body).value_or(Json()).value("csrf_token", Json());
        if (!token.is_string()) return std::nullopt;
        cookies += "; zolmet_csrf=" + token.get<std::string>();
        headers += "X-CSRF-Token: " + token.get<std::string>() + "\r\n";
    }
    HttpReply reply = http_request(kCloudPort, method, "/api/v1" + path, body.is_null() ? std::string() : body.dump(),
                                   headers + "Cookie: " + cookies + "\r\n");
    if (reply.status != 200 && reply.status != 201) return std::nullopt;
    return norvanta::parse_json(reply.body);
}

std::optional<Person> seed_person() {
    Person person{unique_email("journal"), "", "", "", ""};
    Json body = {
        {"users", Json::array({seed_account(person.email, "en-US")})},
        {"tasks", Json::array({{{"user", person.email},
                                {"title", "Plan the garden"},
                                {"status", "active"},
                                {"steps", Json::array({{{"title", "Buy seeds"}}, {{"title", "Dig the beds"}}})}},
                               {{"user", person.email}, {"title", "Call the dentist"}, {"status", "active"}}})},
        {"inbox", Json::array({{{"user", person.email}, {"content", "Buy a birthday card"}}})},
    };
    auto seeded = seed(body, "tasks");
    if (!seeded) return std::nullopt;
    person.task_id = seeded_id(*seeded, "tasks");
    person.other_task_id = seeded_id(*seeded, "tasks", 1);
    auto task = as_person(person.email, "GET", "/tasks/" + person.task_id);
    if (!task || !task->contains("steps") || (*task)["steps"].empty()) return std::nullopt;
    person.step_id = (*task)["steps"][0]["id"].get<std::string>();
    auto inbox = as_person(person.email, "GET", "/inbox");
    if (!inbox || !inbox->contains("items") || (*inbox)["items"].empty()) return std::nullopt;
    person.item_id = (*inbox)["items"][0]["id"].get<std::string>();
    return person;
}

// What the service holds of the field (for the capture: whether an item holds the text).
std::string held(const Person& person, Field field) {
    if (field == Field::TodayLine || field == Field::InboxCapture) {
        const bool line = field == Field::TodayLine;
        auto list = as_person(person.email, "GET", line ? "/tasks?limit=100" : "/inbox");
        if (list)
            for (const Json& row : list->value(line ? "tasks" : "items", Json::array()))
                if (row.value(line ? "title" : "content", "") == typed_into(field)) return typed_into(field);
        return {};
    }
    if (field == Field::DisplayName) {
        auto account = as_person(person.email, "GET", "/settings/account");
        return account ? account->value("display_name", "") : std::string();
    }
    if (field == Field::InboxEditor) {
        auto list = as_person(person.email, "GET", "/inbox");
        if (list)
            for (const Json& row : list->value("items", Json::array()))
                if (row.value("id", "") == person.item_id) return row.value("content", "");
        return {};
    }
    auto task = as_person(person.email, "GET", "/tasks/" + person.task_id);
    if (!task) return {};
    if (field == Field::TaskTitle) return task->value("title", "");
    for (const Json& step : task->value("steps", Json::array()))
        if (step.value("id", "") == person.step_id) {
            if (field == Field::StepTitle) return step.value("title", "");
            return step.contains("description") && step["description"].is_string()
                       ? step["description"].get<std::string>()
                       : std::string();
        }
    return {};
}

// The service's copy of the field changed elsewhere.
bool change_elsewhere(const Person& person, Field field) {
    switch (field) {
    case Field::TodayLine:
        return as_person(person.email, "PATCH", "/tasks/" + person.other_task_id, Json{{"title", kChanged}})
            .has_value();
    case Field::TaskTitle:
        return as_person(person.email, "PATCH", "/tasks/" + person.task_id, Json{{"title", kChanged}}).has_value();
    case Field::StepTitle:
    case Field::StepNote:
        return as_person(person.email, "PATCH", "/tasks/" + person.task_id + "/steps/" + person.step_id,
                         field == Field::StepTitle ? Json{{"title", kChanged}} : Json{{"description", kChanged}})
            .has_value();
    case Field::InboxEditor:
        return as_person(person.email, "PATCH", "/inbox/" + person.item_id, Json{{"content", kChanged}}).has_value();
    case Field::InboxCapture:
    case Field::ChatDraft: return true;
    case Field::DisplayName:
        return as_person(person.email, "PATCH", "/settings/account", Json{{"display_name", kChanged}}).has_value();
    }
    return false;
}

// Whether a journal file of the sandbox holds `text`.
bool journal_holds(const Sandbox& sandbox, const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = sandbox.home() + "/.local/share/norvanta/journal";
    for (const auto& file : fs::directory_iterator(folder, error)) {
        // The journal files only: not a temporary file on its way to replacing one.
        const std::string name = file.path().filename().string();
        if (name.front() == '.' || file.path().extension() != ".json") continue;
        std::ifstream in(file.path());
        std::stringstream content;
        content << in.rdbuf();
        if (content.str().find(text) != std::string::npos) return true;
    }
    return false;
}

// Opens the page of `field`.
::testing::AssertionResult open_page_of(Program& program, Field field) {
    if (field == Field::TodayLine) {
        if (!open_page(program, "/today/?taskView=text") ||
            !page_true(program,
                       "!!document.querySelector('.cm-content') && " + std::string(kEditorText) +
                           ".includes('Call the dentist')",
                       60000))
            return ::testing::AssertionFailure() << "no text view: " << page_path(program);
        return ::testing::AssertionSuccess();
    }
    if (field == Field::InboxEditor || field == Field::InboxCapture) {
        if (!open_page(program, "/inbox") || !wait_for_react(program, "[data-testid=inbox-capture]", 60000))
            return ::testing::AssertionFailure() << "no inbox: " << page_path(program);
        return ::testing::AssertionSuccess();
    }
    if (field == Field::ChatDraft) {
        if (!open_page(program, "/today") || !wait_for_react(program, "#aiFabDesktop", 60000) ||
            !mouse_click(program, "#aiFabDesktop") ||
            !wait_for(program,
                      "(() => { const i = document.querySelector('[data-testid=chat-input]'); return i && "
                      "i.offsetParent && !i.disabled; })()",
                      60000))
            return ::testing::AssertionFailure() << "no chat: " << page_path(program);
        return ::testing::AssertionSuccess();
    }
    if (field == Field::DisplayName) {
        if (!open_page(program, "/settings") || !wait_for_react(program, "[data-testid=account-section]", 60000))
            return ::testing::AssertionFailure() << "no settings: " << page_path(program);
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no task page";
}

class Journal : public InWindow, public ::testing::WithParamInterface<Service> {
protected:
    void SetUp() override {
        InWindow::SetUp();
        ASSERT_TRUE(display_.ok());
        ASSERT_TRUE(manager_.ok()) << "no window manager (openbox) on the test's display";
        ASSERT_TRUE(start_cloud());
    }

    Program::Options options() { return {{}, {display_.env_entry(), {"NORVANTA_LOG", "info"}}}; }

    // The program started (signed in when the page asks for it) on the page of `field`.
    ::testing::AssertionResult start_on(const Person& person, Field field, bool first) {
        if (first) {
            auto signed_in = launch_signed_in(person.email, "en-US", options());
            if (!signed_in) return signed_in;
        } else {
            auto launched = launch(options());
            if (!launched) return launched;
            // A kill may leave the session's cookie unwritten: sign in again where the page asks.
            if (!page_true(program(),
                           "!!document.querySelector('[data-testid=login-submit]') || "
                           "location.pathname.startsWith('/onboarding') || "
                           "(location.pathname === '/today' && !!document.querySelector('[data-testid=hero-title], "
                           "[data-testid=row-title]'))",
                           60000))
                return ::testing::AssertionFailure() << "neither signed in nor asked to: " << page_path(program());
            if (page_path(program()) != "/today") {
                auto signed_in = sign_in_with_form(program(), person.email, kSeedPassword, "en-US");
                if (!signed_in) return signed_in;
            }
        }
        if (!set_window_size(program(), 1280, 800)) return ::testing::AssertionFailure() << "no window size";
        if (field == Field::TaskTitle || field == Field::StepTitle || field == Field::StepNote) {
            if (!open_page(program(), "/task/" + person.task_id) ||
                !wait_for_react(program(), "[data-testid=task-step-note]", 60000))
                return ::testing::AssertionFailure() << "no task page: " << page_path(program());
            return ::testing::AssertionSuccess();
        }
        return open_page_of(program(), field);
    }

    // Types into the field through the X server, as a person does.
    ::testing::AssertionResult type_into(Field field) {
        Program& program = this->program();
        const std::string text = typed_into(field);
        if (field == Field::TodayLine) {
            if (!display_.click(program, ".cm-content") || !click_line_end(program, "Call the dentist"))
                return ::testing::AssertionFailure() << "no line";
            display_.press_enter();
        } else {
            if (field == Field::DisplayName) {
                if (!click_when_ready(program, "[data-testid=account-edit]"))
                    return ::testing::AssertionFailure() << "no edit button";
                if (!wait_for(program, "document.querySelector('[data-testid=account-name-field]')"))
                    return ::testing::AssertionFailure() << "no name field";
            }
            if (field == Field::InboxEditor) {
                if (!click_when_ready(program, "[data-testid=inbox-card]"))
                    return ::testing::AssertionFailure() << "no card";
                if (!wait_for(program, "document.querySelector('[data-testid=inbox-detail-content]')"))
                    return ::testing::AssertionFailure() << "no editor";
            }
            const std::string selector = selector_of(field);
            // The click gives the window the X focus; once the page has taken it, the field takes the
            // page's focus (the click may land beside it) and its text is selected, to be typed over.
            program.evaluate(
                "window.__clicked = false; addEventListener('pointerup', () => { window.__clicked = true; }, "
                "{ once: true, capture: true }); true");
            if (!display_.click(program, selector)) return ::testing::AssertionFailure() << "no " << selector;
            if (!page_true(program, "window.__clicked === true", 10000))
                return ::testing::AssertionFailure() << "the click did not reach the page";
            program.evaluate("(() => { const el = document.querySelector(" + js_string(selector) +
                             "); el.focus(); el.select(); return true; })()");
            if (!page_true(program, "document.activeElement === document.querySelector(" + js_string(selector) + ")",
                           10000))
                return ::testing::AssertionFailure()
                       << "the field does not keep the focus: "
                       << program
                              .evaluate(
                                  "document.activeElement?.tagName + ' at ' + location.href + ' inert: ' + "
                                  "[...document.querySelectorAll('[inert],[aria-hidden=true]')].map(e => "
                                  "e.outerHTML.slice(0, 80)).join(' | ') + ' dialogs: ' + "
                                  "[...document.querySelectorAll('[role=dialog],[role=alertdialog]')].map(e => "
                                  "e.outerHTML.slice(0, 300)).join(' | ') + ' hasFocus: ' + document.hasFocus() + "
                                  "' disabled: ' + document.querySelector(" +
                                  js_string(selector) + ")?.disabled")
                              .value_or(Json());
        }
        if (!display_.type(text)) return ::testing::AssertionFailure() << "the keyboard has no key for " << text;
        const std::string shown =
            field == Field::TodayLine
                ? std::string(kEditorText) + ".includes(" + js_string(text) + ")"
                : "document.querySelector(" + js_string(selector_of(field)) + ").value === " + js_string(text);
        if (!page_true(program, shown, 20000))
            return ::testing::AssertionFailure()
                   << "the field does not show it: "
                   << program
                          .evaluate("(document.querySelector(" + js_string(selector_of(field)) +
                                    ")?.value ?? document.querySelector(" + js_string(selector_of(field)) +
                                    ")?.textContent) + ' / focus: ' + document.activeElement?.outerHTML.slice(0, 120)")
                          .value_or(Json());
        return ::testing::AssertionSuccess();
    }

    // Whether the page (just opened) shows what was typed into the field, and the conflict where
    // one is offered.
    ::testing::AssertionResult shows(const Person& person, Field field, bool conflict) {
        Program& program = this->program();
        const std::string text = typed_into(field);
        std::string expression;
        switch (field) {
        case Field::TodayLine:
            expression = conflict ? "!!document.querySelector('[data-testid=checklist-conflict-dialog]') && " +
                                        std::string(kEditorText) + ".includes(" + js_string(text) + ")"
                                  : std::string(kEditorText) + ".includes('[] Call the dentist\\n[] ' + " +
                                        js_string(text) + ")";
            break;
        case Field::DisplayName:
            expression =
                conflict ? "document.querySelector('[data-testid=account-name-field]')?.value === " + js_string(text) +
                               " && !!document.querySelector('[data-testid=account-name-conflict]')"
                         : "document.querySelector('[data-testid=account-name]')?.textContent === " + js_string(text);
            break;
        case Field::InboxEditor:
            expression =
                conflict
                    ? "document.querySelector('[data-testid=inbox-detail-content]')?.value === " + js_string(text) +
                          " && !!document.querySelector('[data-testid=inbox-detail-conflict]')"
                    : "[...document.querySelectorAll('[data-testid=inbox-card]')].some(c => "
                      "c.textContent.includes(" +
                          js_string(text) + "))";
            break;
        default:
            expression = "document.querySelector(" + js_string(selector_of(field)) + ")?.value === " + js_string(text);
            if (conflict)
                expression += field == Field::TaskTitle
                                  ? " && !!document.querySelector('[data-testid=task-title-conflict]')"
                                  : " && !!document.querySelector('[data-testid=task-step-conflict]')";
        }
        (void)person;
        if (page_true(program, expression, 30000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << name_of(field) << " is not shown after the next start";
    }

    OwnDisplay display_;
    WindowManager manager_{display_};
};

TEST_P(Journal, KeepsWhatWasTypedThroughAKill) {
    const Service service = GetParam();
    for (Field field : kFields) {
        // A capture and a chat draft have no copy on the service to change.
        const bool put_back = field == Field::InboxCapture || field == Field::ChatDraft;
        if (service == Service::ChangedMeanwhile && put_back) continue;
        SCOPED_TRACE(name_of(field));
        auto person = seed_person();
        ASSERT_TRUE(person);
        ASSERT_TRUE(start_on(*person, field, true)) << program().error_output();
        const auto [method, path] = save_of(field, person->task_id);
        if (service != Service::Up)
            ASSERT_TRUE(control("POST", "/fail-next",
                                Json{{"method", method}, {"path", path}, {"status", 503}, {"count", 1000}}));
        ASSERT_TRUE(type_into(field));
        const bool left_unsaved = field == Field::InboxEditor || field == Field::InboxCapture ||
                                  field == Field::DisplayName || field == Field::ChatDraft;
        if (service != Service::Up && !left_unsaved) {
            // Left (the task's fields) or past its save delay (the text view): its save fails.
            if (field != Field::TodayLine) display_.press_enter();
            ASSERT_TRUE(page_true(program(),
                                  field == Field::TodayLine
                                      ? std::string(kSaveState) + " === 'retryable_error'"
                                      : "!!document.querySelector('[data-testid=task-save-error]')",
                                  30000));
        }
        // On disk within the journal's delay; then the hardest ending: no wind-down at all.
        ASSERT_TRUE(wait_until([&] { return journal_holds(sandbox(), typed_into(field)); }, 10000))
            << "not in the journal";
        ASSERT_EQ(::kill(pid_t(program().pid()), SIGKILL), 0);
        ASSERT_TRUE(program().wait_for_exit(30000));
        ASSERT_TRUE(control("DELETE", "/fail-next"));
        if (service == Service::ChangedMeanwhile) ASSERT_TRUE(change_elsewhere(*person, field));

        ASSERT_TRUE(start_on(*person, field, false)) << program().error_output();
        const bool conflict = service == Service::ChangedMeanwhile;
        EXPECT_TRUE(shows(*person, field, conflict)) << program().error_output();
        if (put_back) continue;  // put back into its field, to be sent by the person
        if (conflict) {
            // Offered, not written over the service's copy; the typed text stays in the journal.
            if (field != Field::TodayLine) EXPECT_EQ(held(*person, field), kChanged);
            EXPECT_TRUE(journal_holds(sandbox(), typed_into(field)));
        } else {
            EXPECT_TRUE(wait_until([&] { return held(*person, field) == typed_into(field); }, 30000))
                << "the service holds \"" << held(*person, field) << "\"";
            // Confirmed: the entry goes.
            EXPECT_TRUE(wait_until([&] { return !journal_holds(sandbox(), typed_into(field)); }, 30000));
        }
        next_run();
    }
}

INSTANTIATE_TEST_SUITE_P(Service, Journal,
                         ::testing::Values(Service::Up, Service::DownAtTheEnd, Service::ChangedMeanwhile),
                         [](const ::testing::TestParamInfo<Service>& info) {
                             return std::string(name_of(info.param));
                         });

}  // namespace journal_cases
