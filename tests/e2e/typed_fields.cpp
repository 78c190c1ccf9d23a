#include "typed_fields.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "text_editor.h"

namespace e2e {

void TypingWindow::SetUp() {
    InWindow::SetUp();
    ASSERT_TRUE(display_.ok());
    ASSERT_TRUE(manager_.ok()) << "no window manager (openbox) on the test's display";
    ASSERT_TRUE(start_cloud());
}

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
    case Field::AssistantName: return "assistant's name";
    case Field::NewJourney: return "new journey";
    case Field::JourneyStage: return "journey stage";
    case Field::JourneyTask: return "stage task";
    case Field::TaskRecord: return "task record";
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
    case Field::AssistantName: return "Juniper";
    case Field::NewJourney: return "Learn to sail";
    case Field::JourneyStage: return "Run ten kilometres";
    case Field::JourneyTask: return "Buy running shoes";
    case Field::TaskRecord: return "Felt easy, kept a steady pace";
    }
    return {};
}

const char* selector_of(Field field) {
    switch (field) {
    case Field::TodayLine: return ".cm-content";
    case Field::TaskTitle: return "[data-testid=task-title]";
    case Field::StepTitle: return "[data-testid=task-step-title]";
    case Field::StepNote: return "[data-testid=task-step-note]";
    case Field::InboxEditor: return "[data-testid=inbox-detail-content]";
    case Field::InboxCapture: return "[data-testid=inbox-capture]";
    case Field::DisplayName: return "[data-testid=account-name-field]";
    case Field::ChatDraft: return "[data-testid=chat-input]";
    case Field::AssistantName: return "[data-testid=personalization-section] input";
    case Field::NewJourney: return "input[data-testid=journey-title]";
    case Field::JourneyStage: return "input[data-testid=stage-title]";
    case Field::JourneyTask: return "input[data-testid=task-title]";
    case Field::TaskRecord: return "[data-layer-id=journey-record] textarea";
    }
    return "";
}

bool is_dialog(Field field) {
    return field == Field::NewJourney || field == Field::JourneyStage || field == Field::JourneyTask ||
           field == Field::TaskRecord;
}

const char* name_of(Service service) {
    switch (service) {
    case Service::Up: return "Up";
    case Service::DownAtTheEnd: return "DownAtTheEnd";
    case Service::ChangedMeanwhile: return "ChangedMeanwhile";
    }
    return "?";
}

std::optional<Json> as_person(const std::string& email, const std::string& method, const std::string& path,
                              const Json& body) {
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

std::optional<Person> seed_person(const std::string& tag, bool journey) {
    Person person{unique_email(tag), "", "", "", "", "", ""};
    Json body = {
        {"users", Json::array({seed_account(person.email, "en-US")})},
        {"tasks", Json::array({{{"user", person.email},
                                {"title", "Plan the garden"},
                                {"status", "active"},
                                {"steps", Json::array({{{"title", "Buy seeds"}}, {{"title", "Dig the beds"}}})}},
                               {{"user", person.email}, {"title", "Call the dentist"}, {"status", "active"}}})},
        {"inbox", Json::array({{{"user", person.email}, {"content", "Buy a birthday card"}}})},
    };
    if (journey)
        body["journeys"] =
            Json::array({{{"user", person.email},
                          {"title", "Run a half marathon"},
                          {"category", "fitness"},
                          {"stages", Json::array({{{"title", "Build a base"},
                                                   {"tasks", Json::array({{{"title", "20-minute easy run"},
                                                                           {"task_type", "action"},
                                                                           {"status", "active"}}})}},
                                                  {{"title", "Add distance"}}})}}});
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
    if (!journey) return person;
    person.journey_id = seeded_id(*seeded, "journeys");
    auto seeded_journey = as_person(person.email, "GET", "/journeys/" + person.journey_id);
    if (!seeded_journey) return std::nullopt;
    for (const Json& stage : seeded_journey->value("stages", Json::array()))
        for (const Json& stage_task : stage.value("tasks", Json::array()))
            if (person.journey_task_id.empty()) person.journey_task_id = stage_task.value("id", "");
    if (person.journey_task_id.empty()) return std::nullopt;
    return person;
}

std::pair<std::string, std::string> save_of(const Person& person, Field field) {
    switch (field) {
    case Field::TodayLine: return {"POST", "/tasks/batch-tree-mutate"};
    case Field::TaskTitle: return {"PATCH", "/tasks/" + person.task_id};
    case Field::StepTitle:
    case Field::StepNote: return {"PATCH", "/tasks/" + person.task_id + "/steps/" + person.step_id};
    case Field::InboxEditor: return {"PATCH", "/inbox/*"};
    case Field::InboxCapture: return {"POST", "/inbox"};
    case Field::DisplayName: return {"PATCH", "/settings/account"};
    case Field::ChatDraft: return {"POST", "/chat/*"};
    case Field::AssistantName: return {"PATCH", "/settings/personalization"};
    case Field::NewJourney: return {"POST", "/journeys"};
    case Field::JourneyStage: return {"POST", "/journeys/" + person.journey_id + "/stages"};
    case Field::JourneyTask: return {"POST", "/journeys/stages/*/tasks"};
    case Field::TaskRecord: return {"POST", "/tasks/" + person.journey_task_id + "/records"};
    }
    return {};
}

bool refuse_saves_of(const Person& person, Field field, int count, int status) {
    const auto [method, path] = save_of(person, field);
    return control("POST", "/fail-next", Json{{"method", method}, {"path", path}, {"status", status}, {"count", count}})
        .has_value();
}

namespace {

// Whether a row of the list at `path` (its `rows`) holds `text` under `key`.
bool listed(const Person& person, const std::string& path, const std::string& rows, const std::string& key,
            const std::string& text) {
    auto list = as_person(person.email, "GET", path);
    if (!list) return false;
    const Json& all = list->is_array() ? *list : list->value(rows, Json::array());
    for (const Json& row : all)
        if (row.is_object() && row.contains(key) && row[key].is_string() && row[key].get<std::string>() == text)
            return true;
    return false;
}

}  // namespace

std::string held(const Person& person, Field field) {
    const std::string text = typed_into(field);
    switch (field) {
    case Field::TodayLine: return listed(person, "/tasks?limit=100", "tasks", "title", text) ? text : "";
    case Field::InboxCapture: return listed(person, "/inbox", "items", "content", text) ? text : "";
    case Field::NewJourney: return listed(person, "/journeys", "journeys", "title", text) ? text : "";
    case Field::TaskRecord:
        return listed(person, "/tasks/" + person.journey_task_id + "/records", "", "text_value", text) ? text : "";
    case Field::JourneyStage:
    case Field::JourneyTask: {
        auto journey = as_person(person.email, "GET", "/journeys/" + person.journey_id);
        if (!journey) return {};
        for (const Json& stage : journey->value("stages", Json::array())) {
            if (field == Field::JourneyStage && stage.value("title", "") == text) return text;
            for (const Json& task : stage.value("tasks", Json::array()))
                if (field == Field::JourneyTask && task.value("title", "") == text) return text;
        }
        return {};
    }
    case Field::DisplayName: {
        auto account = as_person(person.email, "GET", "/settings/account");
        return account ? account->value("display_name", "") : std::string();
    }
    case Field::AssistantName: {
        auto personalization = as_person(person.email, "GET", "/settings/personalization");
        return personalization && personalization->value("assistant_name", Json()).is_string()
                   ? (*personalization)["assistant_name"].get<std::string>()
                   : std::string();
    }
    case Field::InboxEditor: {
        auto list = as_person(person.email, "GET", "/inbox");
        if (list)
            for (const Json& row : list->value("items", Json::array()))
                if (row.value("id", "") == person.item_id) return row.value("content", "");
        return {};
    }
    case Field::ChatDraft: return {};
    case Field::TaskTitle:
    case Field::StepTitle:
    case Field::StepNote: break;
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

::testing::AssertionResult holds(const Person& person, Field field) {
    const std::string found = held(person, field);
    if (found == typed_into(field)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the service holds \"" << found << "\" of the " << name_of(field)
                                         << " instead of \"" << typed_into(field) << "\"";
}

bool change_elsewhere(const Person& person, Field field) {
    switch (field) {
    case Field::TodayLine:
        return as_person(person.email, "PATCH", "/tasks/" + person.other_task_id, Json{{"title", kChangedElsewhere}})
            .has_value();
    case Field::TaskTitle:
        return as_person(person.email, "PATCH", "/tasks/" + person.task_id, Json{{"title", kChangedElsewhere}})
            .has_value();
    case Field::StepTitle:
    case Field::StepNote:
        return as_person(person.email, "PATCH", "/tasks/" + person.task_id + "/steps/" + person.step_id,
                         field == Field::StepTitle ? Json{{"title", kChangedElsewhere}}
                                                   : Json{{"description", kChangedElsewhere}})
            .has_value();
    case Field::InboxEditor:
        return as_person(person.email, "PATCH", "/inbox/" + person.item_id, Json{{"content", kChangedElsewhere}})
            .has_value();
    case Field::DisplayName:
        return as_person(person.email, "PATCH", "/settings/account", Json{{"display_name", kChangedElsewhere}})
            .has_value();
    case Field::AssistantName:
        return as_person(person.email, "PATCH", "/settings/personalization",
                         Json{{"assistant_name", kChangedElsewhere}})
            .has_value();
    case Field::InboxCapture:
    case Field::ChatDraft:
    case Field::NewJourney:
    case Field::JourneyStage:
    case Field::JourneyTask:
    case Field::TaskRecord: return true;
    }
    return false;
}

::testing::AssertionResult open_page_of(Program& program, const Person& person, Field field) {
    std::string path;
    std::string ready;
    switch (field) {
    case Field::TodayLine:
        if (!open_page(program, "/today/?taskView=text") ||
            !page_true(program,
                       "!!document.querySelector('.cm-content') && " + std::string(kEditorText) +
                           ".includes('Call the dentist')",
                       60000))
            return ::testing::AssertionFailure() << "no text view: " << page_path(program);
        return ::testing::AssertionSuccess();
    case Field::ChatDraft:
        if (!open_page(program, "/today") || !wait_for_react(program, "#aiFabDesktop", 60000) ||
            !mouse_click(program, "#aiFabDesktop") ||
            !wait_for(program,
                      "(() => { const i = document.querySelector('[data-testid=chat-input]'); return i && "
                      "i.offsetParent && !i.disabled; })()",
                      60000))
            return ::testing::AssertionFailure() << "no chat: " << page_path(program);
        return ::testing::AssertionSuccess();
    case Field::TaskTitle:
    case Field::StepTitle:
    case Field::StepNote: path = "/task/" + person.task_id, ready = "[data-testid=task-step-note]"; break;
    case Field::InboxEditor:
    case Field::InboxCapture: path = "/inbox", ready = "[data-testid=inbox-capture]"; break;
    case Field::DisplayName: path = "/settings", ready = "[data-testid=account-section]"; break;
    case Field::AssistantName: path = "/settings", ready = "[data-testid=personalization-section] input"; break;
    case Field::NewJourney: path = "/inbox?tab=journeys", ready = "[data-testid=journey-card]"; break;
    case Field::JourneyStage:
    case Field::JourneyTask: path = "/journeys/" + person.journey_id, ready = "[data-testid=stage-panel]"; break;
    case Field::TaskRecord: path = "/task/" + person.journey_task_id, ready = "[data-testid=task-tab-history]"; break;
    }
    if (!open_page(program, path) || !wait_for_react(program, ready, 60000))
        return ::testing::AssertionFailure() << "no " << ready << " on " << path << ": " << page_path(program);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult open_field(Program& program, Field field) {
    std::vector<std::string> openers;
    switch (field) {
    case Field::DisplayName: openers = {"[data-testid=account-edit]"}; break;
    case Field::InboxEditor: openers = {"[data-testid=inbox-card]"}; break;
    case Field::NewJourney: openers = {"[data-layer-trigger=journey-create]"}; break;
    case Field::JourneyStage: openers = {"[data-testid=add-stage]"}; break;
    case Field::JourneyTask: openers = {"[data-testid=action-tasks] [data-layer-trigger=journey-task]"}; break;
    case Field::TaskRecord:
        openers = {"[data-testid=task-tab-history]", "[data-testid=task-records] [data-layer-trigger=journey-record]"};
        break;
    default: return ::testing::AssertionSuccess();
    }
    for (const std::string& opener : openers)
        if (!click_when_ready(program, opener)) return ::testing::AssertionFailure() << "no " << opener;
    if (!wait_for(program, "document.querySelector(" + js_string(selector_of(field)) + ")"))
        return ::testing::AssertionFailure() << "no " << selector_of(field) << " after " << openers.back();
    return ::testing::AssertionSuccess();
}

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

}  // namespace e2e
