/*
 * Turns the table of walks shared with the browser tests into real use of the program's window. A
 * walk is read through node, a person with the data it needs is seeded, its route is opened, its
 * steps are taken with pointer and keyboard, and the service's request log then tells which writes
 * arrived. The ids the service hands out at seeding are kept in `WalkPerson` and replace marks
 * such as "{task}" in routes, steps and write paths, so `seed_walk` has to come before the
 * functions that take a person.
 */
#include "control_walks.h"

#include <QProcess>
#include <QStringList>
#include <iostream>
#include <regex>

#include "cloud_service.h"
#include "page_driver.h"
#include "seed.h"

namespace e2e {

namespace {

// The table as JSON: node reads the module the browser tests read.
std::vector<Walk> read_walks() {
    const std::string table = std::string(NORVANTA_SOURCE_DIR) + "/web/tests/unit/writeControlWalks.mjs";
    // Flattens the table to one {key, walk} item per walk: a key with two walks gives two items
    // with the same key, and an entry that is not an array is left out.
    const std::string script =
        "import { pathToFileURL } from 'node:url';"
        "const { WALKS } = await import(pathToFileURL(process.argv[1]).href);"
        "const out = [];"
        "for (const [key, entry] of Object.entries(WALKS))"
        "  if (Array.isArray(entry)) for (const walk of entry) out.push({ key, walk });"
        "process.stdout.write(JSON.stringify(out));";
    QProcess node;
    // With `-e` there is no script file in the argument list, so the table's path arrives as
    // `process.argv[1]`.
    node.start(QStringLiteral("node"), {QStringLiteral("--input-type=module"), QStringLiteral("-e"),
                                        QString::fromStdString(script), QString::fromStdString(table)});
    std::vector<Walk> walks;
    // A node that cannot be started, takes too long or exits with an error ends here with an empty
    // list, the reason going to the test's error output.
    if (!node.waitForFinished(scaled_ms(30000)) || node.exitCode() != 0) {
        std::cerr << "the walks of the write controls could not be read: " << node.readAllStandardError().toStdString()
                  << "\n";
        return walks;
    }
    auto parsed = norvanta::parse_json(node.readAllStandardOutput().toStdString());
    if (!parsed || !parsed->is_array()) return walks;
    for (const Json& entry : *parsed) walks.push_back({entry.value("key", ""), entry["walk"]});
    return walks;
}

// The seed route's items of one kind for the person.
Json owned_by(const Json& items, const std::string& email) {
    // Each item is copied before its `user` is set, so the walk's own JSON stays unchanged and can
    // be seeded again for another person. Anything but an array gives an empty array.
    Json out = Json::array();
    if (items.is_array())
        for (Json item : items) {
            item["user"] = email;
            out.push_back(std::move(item));
        }
    return out;
}

// The element finder the walk targets are resolved with, as a page expression of a function.
constexpr const char* kFinder = R"JS(((target) => {
  const norm = (s) => (s || "").replace(/\s+/g, " ").trim();
  const has = (whole, part) => norm(whole).toLowerCase().includes(norm(part).toLowerCase());
  const shown = (el) => el.getClientRects().length > 0 && !el.closest("[aria-hidden=true], [inert]") &&
    getComputedStyle(el).visibility !== "hidden";
  const implicitRole = (el) => {
    const tag = el.tagName;
    if (tag === "BUTTON") return "button";
    if (tag === "A" && el.hasAttribute("href")) return "link";
    if (tag === "TEXTAREA") return "textbox";
    if (tag === "DIALOG") return "dialog";
    if (tag === "INPUT") {
      const type = el.type;
      if (type === "checkbox" || type === "radio") return type;
      if (type === "button" || type === "submit" || type === "reset") return "button";
      return "textbox";
    }
    return "";
  };
  const roleOf = (el) => (el.getAttribute("role") || implicitRole(el)).split(" ")[0];
  const textOf = (id) => norm(document.getElementById(id)?.textContent);
  const labelOf = (el) => {
    const by = el.getAttribute("aria-labelledby");
    if (by) return by.split(/\s+/).map(textOf).join(" ");
    if (el.getAttribute("aria-label")) return el.getAttribute("aria-label");
    if (el.labels && el.labels.length) return [...el.labels].map((l) => norm(l.textContent)).join(" ");
    return "";
  };
  const nameOf = (el) => norm(labelOf(el) || el.textContent || el.getAttribute("title") || el.value || "");
  const find = (t, scope) => {
    let all;
    if (t.testId) all = [...scope.querySelectorAll(`[data-testid="${t.testId}"]`)];
    else if (t.role)
      all = [...scope.querySelectorAll("*")].filter((el) => roleOf(el) === t.role && shown(el) &&
        (t.name === undefined || (t.exact ? nameOf(el) === t.name : has(nameOf(el), t.name))));
    else if (t.label)
      all = [...scope.querySelectorAll("input, textarea, select, [role]")].filter((el) => has(labelOf(el), t.label));
    else if (t.placeholder)
      all = [...scope.querySelectorAll("[placeholder]")].filter((el) => has(el.getAttribute("placeholder"), t.placeholder));
    else if (t.text)
      all = [...scope.querySelectorAll("*")].filter((el) => has(el.textContent, t.text) &&
        ![...el.children].some((c) => has(c.textContent, t.text)));
    else all = [...scope.querySelectorAll(t.selector)];
    if (t.hasText) all = all.filter((el) => has(el.textContent, t.hasText));
    return all.find(shown) || all[0] || null;
  };
  const resolve = (t) => {
    const scope = t.in ? resolve(t.in) : document;
    return scope ? find(t, scope) : null;
  };
  return resolve(target);
}))JS";

}  // namespace

const std::vector<Walk>& control_walks() {
    // Node runs once per test process, at the first call, and later calls return the same list. An
    // empty list from a failed read is kept just the same.
    static const std::vector<Walk> walks = read_walks();
    return walks;
}

// Seeds a new account with the walk's data and collects the ids of the first task, journey and
// device, with some of their parts, from the service's answer. Each call makes its own address, so
// two walks do not share data. Returns nullopt when seeding fails.
std::optional<WalkPerson> seed_walk(const Walk& walk) {
    const Json given = walk.json.value("seed", Json::object());
    WalkPerson person{unique_email("window-walk"), {}};
    Json account = seed_account(person.email, "en-US", "default", given.value("preferences", Json::object()));
    // A walk that says nothing about onboarding gets an account that has finished it.
    account["onboarding_completed"] = given.value("onboardingCompleted", true);
    if (given.contains("personalization")) account["personalization"] = given["personalization"];
    Json body = {{"users", Json::array({account})},
                 {"tasks", owned_by(given.value("tasks", Json::array()), person.email)},
                 {"inbox", owned_by(given.value("inbox", Json::array()), person.email)}};
    // These kinds are sent just when the walk names them, while `tasks` and `inbox` are always in
    // the body, as empty arrays if need be.
    for (const char* kind : {"notifications", "journeys", "devices"})
        if (given.contains(kind)) body[kind] = owned_by(given[kind], person.email);
    auto seeded = seed(body);
    if (!seeded) return std::nullopt;
    const Json& s = *seeded;
    // Gives "" for an empty list or an id that is missing or not a string, so the lookup does not
    // throw.
    const auto first = [](const Json& list, const char* id) -> std::string {
        return list.is_array() && !list.empty() && list[0].contains(id) && list[0][id].is_string()
                   ? list[0][id].get<std::string>()
                   : std::string();
    };
    // "task" is always set, to "" when no task was seeded, so "{task}" is then replaced by
    // nothing. The other ids are added just when their item exists, and a mark without an id stays
    // in the text.
    person.ids["task"] = first(s.value("tasks", Json::array()), "id");
    const Json tasks = s.value("tasks", Json::array());
    if (!tasks.empty()) {
        const Json steps = tasks[0].value("step_ids", Json::array());
        if (!steps.empty()) person.ids["step"] = steps[0].get<std::string>();
    }
    const Json journeys = s.value("journeys", Json::array());
    if (!journeys.empty()) {
        person.ids["journey"] = journeys[0].value("id", "");
        const Json stages = journeys[0].value("stages", Json::array());
        if (!stages.empty()) {
            person.ids["stage"] = stages[0].value("id", "");
            const Json checkins = stages[0].value("task_ids", Json::array());
            // The check-in is the second task of the first stage, so a stage with fewer than two
            // tasks sets no "checkin".
            if (checkins.size() > 1) person.ids["checkin"] = checkins[1].get<std::string>();
        }
    }
    const Json devices = s.value("devices", Json::array());
    if (!devices.empty()) {
        person.ids["device"] = devices[0].value("id", "");
        const Json runs = devices[0].value("run_ids", Json::array());
        if (!runs.empty()) person.ids["run"] = runs[0].get<std::string>();
    }
    return person;
}

// Replaces each "{key}" by the person's id of that name: with a task id of "t9", "/tasks/{task}"
// becomes "/tasks/t9".
std::string with_ids(std::string text, const WalkPerson& person) {
    for (const auto& [key, value] : person.ids) {
        const std::string mark = "{" + key + "}";
        // The search goes on behind the inserted value, so an id that itself held the mark would
        // not be replaced over and over.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

// Builds a page expression that calls the finder with the target written as JSON. It yields the
// element, or null when nothing matches, and looks the element up afresh each time it is
// evaluated.
std::string walk_target(const Json& target) {
    return std::string(kFinder) + "(" + norvanta::to_json_text(target) + ")";
}

::testing::AssertionResult open_walk_route(Program& program, const Walk& walk, const WalkPerson& person) {
    const std::string route = with_ids(walk.json.value("route", "/today"), person);
    if (!open_page(program, route)) return ::testing::AssertionFailure() << "the page " << route << " did not open";
    // An opened page may not have its interface running yet; steps taken before this flag is set
    // could meet controls that do not respond.
    if (!wait_for(program, "document.documentElement.dataset.norvantaStarted === '1'", 30000))
        return ::testing::AssertionFailure() << "the interface of " << route << " did not start";
    return ::testing::AssertionSuccess();
}

// Puts `data-walk-mark` on the element so that later steps reach it by a plain selector instead of
// running the finder again. An element that is missing, has no box or is disabled is not marked
// and the script answers false.
bool mark_element(Program& program, const std::string& element) {
    // Old marks are removed before the new one is set, so a single element in the document carries
    // it. Scrolling to the centre brings the element into view for the pointer.
    const std::string mark = "(() => { const el = " + element +
                             "; if (!el || el.getClientRects().length === 0 || el.matches(':disabled') ||"
                             " el.getAttribute('aria-disabled') === 'true') return false;"
                             " for (const old of document.querySelectorAll('[data-walk-mark]'))"
                             " old.removeAttribute('data-walk-mark');"
                             " el.setAttribute('data-walk-mark', ''); el.scrollIntoView({ block: 'center' });"
                             " return true; })()";
    return page_true(program, mark, 20000);
}

::testing::AssertionResult take_walk_steps(Program& program, OwnDisplay& display, const Walk& walk,
                                           const WalkPerson& person) {
    // A window in the foreground with the keyboard, as it is while the person works in it.
    if (!display.focus_window()) return ::testing::AssertionFailure() << "no window";
    const Json steps = walk.json.value("reach", Json::array());
    for (size_t i = 0; i < steps.size(); ++i) {
        // Ids are filled into the step's JSON text, which reaches targets at any depth, such as a
        // `name` inside an `in`. Text that no longer parses becomes a null step, which has none of
        // the known keys and fails below as unknown.
        const Json step = norvanta::parse_json(with_ids(norvanta::to_json_text(steps[i]), person)).value_or(Json());
        // Names the step counting from 1 and shows it with its ids filled in.
        const auto failed = [&](const char* what) {
            return ::testing::AssertionFailure() << "step " << i + 1 << " (" << what << " " << step.dump() << ")";
        };
        if (step.contains("press") || step.contains("double")) {
            const bool twice = step.contains("double");
            // The element is marked first, then the pointer goes to the mark. For "double" the
            // same point is pressed a second time without moving.
            if (!mark_element(program, walk_target(step[twice ? "double" : "press"]))) return failed("not there");
            if (!display.point_at(program, kMarked) || !display.press() || (twice && !display.press()))
                return failed("not pressed");
        } else if (step.contains("fill")) {
            // The mark set here is what the script below focuses, so text goes into the field just
            // found.
            if (!mark_element(program, walk_target(step["fill"]))) return failed("not there");
            // Focused and its text selected, then typed over as the keyboard's text comes in.
            if (!program.evaluate(
                    "(() => { const el = document.querySelector('[data-walk-mark]'); el.focus(); el.select?.(); "
                    "return true; })()") ||
                !program.devtools("Input.insertText", Json{{"text", step.value("text", "")}}))
                return failed("not typed");
        } else if (step.contains("see")) {
            // Waits for the finder's result to be an element rather than null, and leaves the page
            // as it is.
            if (!wait_for(program, walk_target(step["see"]), 30000)) return failed("not shown");
        } else if (step.contains("notify")) {
            // Until the control it brings shows.
            if (!notify_until_shown(program, person.email, step["notify"], walk_target(walk.json["press"])))
                return failed("not shown");
        } else {
            // A step with a misspelt or new key fails the walk instead of being passed over.
            return failed("unknown step");
        }
    }
    // A person's pace: the press that follows is an intent of its own.
    pause(800);
    return ::testing::AssertionSuccess();
}

// Returns the status of each logged request with this method and path, in the log's order. An
// empty result can mean that nothing matched or that the log could not be read.
std::vector<int> requests_matching(const std::string& method, const std::string& pattern) {
    // The service's rule: a closing "*" stands for any rest, an inner one for one segment.
    std::string source = "^";
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '*') source += i + 1 == pattern.size() ? ".*" : "[^/]*";
        else if (std::string(".+?^${}()|[]\\").find(c) != std::string::npos) source += std::string("\\") + c;
        else source += c;
    }
    const std::regex rule(source + "$");
    std::vector<int> found;
    auto log = control("GET", "/requests");
    if (!log || !log->contains("requests")) return found;
    for (const Json& request : (*log)["requests"]) {
        const std::string path = request.value("path", "");
        // Patterns are written without the API prefix. "/api/v1/" has 8 characters and 7 are cut,
        // which keeps the slash: "/api/v1/tasks/9" is matched as "/tasks/9". Requests outside the
        // prefix, such as the control routes, are not counted.
        if (request.value("method", "") == method && path.rfind("/api/v1/", 0) == 0 &&
            std::regex_match(path.substr(7), rule))
            found.push_back(request.value("status", 0));
    }
    return found;
}

// The statuses of the write this walk is expected to cause. The person's ids in the path keep
// writes to other items out of the result, provided the path names one.
std::vector<int> walk_writes(const Walk& walk, const WalkPerson& person) {
    const Json write = walk.json.value("write", Json::object());
    return requests_matching(write.value("method", ""), with_ids(write.value("path", ""), person));
}

}  // namespace e2e
