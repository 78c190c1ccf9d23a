/*
 * Brings the section for the local agent service to a wanted state by running one script in the
 * page over and over until it answers "done". The three public page helpers differ only in the
 * goal and name they hand to drive, which paces the presses and builds the failure text.
 * LocalAgentHome supplies the directory and environment for the run, so it has to exist before the
 * program is launched with its options. The program and the home share no object: they meet in the
 * files under that directory, config.json written here and runtime.json read back for the pid.
 */
#include "local_section.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/types.h>

#include "cloud_service.h"
#include "seed.h"

namespace e2e {

namespace {

// Bounds a single evaluate call, while timeout_ms bounds the whole drive, so one stuck look cannot
// use up all the time.
constexpr int kStep = 5000;

// One look at the section and at most one press: `goal` is "running", "stopped" or "paired". Answers
// "done", "pressed <what>" or "waiting". The texts of the toasts seen are kept in
// window.__localSectionToasts for the failure message.
const char* const kStepScript = R"JS(((goal, name) => {
  const q = (id) => document.querySelector(`[data-testid="${id}"]`);
  const seen = (window.__localSectionToasts = window.__localSectionToasts || []);
  const toasts = q("toast-area");
  const toastText = toasts ? toasts.innerText.trim() : "";
  if (toastText && !seen.includes(toastText)) seen.push(toastText);
  const enabled = (el) => el && !el.disabled;
  // The states by their marks, not their texts: the page may be in any language.
  const state = q("daemon-label")?.dataset.state;
  if ((goal === "running" || goal === "stopped") && state === goal) return "done";
  if (goal === "paired" && q("pair-badge")?.dataset.state === "paired") return "done";
  const unavailable = q("local-agent-unavailable");
  if (unavailable) {
    const again = unavailable.querySelector("button");
    if (!enabled(again)) return "waiting";
    again.click();
    return "pressed check again";
  }
  if (goal === "running" || goal === "stopped") {
    const button = q(goal === "running" ? "start-daemon" : "stop-daemon");
    if (!enabled(button)) return "waiting";
    button.click();
    return goal === "running" ? "pressed start" : "pressed stop";
  }
  const input = q("device-name-input");
  const pair = q("pair-device");
  if (!input || !enabled(pair)) return "waiting";
  // Typed in one look, pressed in the next: the press must see the page drawn with the name.
  if (input.value !== name) {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, name);
    input.dispatchEvent(new Event("input", { bubbles: true }));
    return "typed";
  }
  pair.click();
  return "pressed pair";
}))JS";

::testing::AssertionResult drive(Program& program, const std::string& goal, const std::string& name, int timeout_ms) {
    std::string presses;
    std::string last;
    // The script is a parenthesised arrow function, so appending arguments calls it, as in
    // (...)("paired", "Desk"). Writing both as JSON text keeps a name with quotes or backslashes a
    // valid literal.
    const std::string call = std::string(kStepScript) + "(" + norvanta::to_json_text(Json(goal)) + ", " +
                             norvanta::to_json_text(Json(name)) + ")";
    const bool done = wait_until(
        [&] {
            auto answer = program.evaluate(call, kStep);
            // A missing or non-string answer counts as "not yet" and the look is repeated; only
            // the timeout ends the drive in failure.
            last = answer && answer->is_string() ? answer->get<std::string>() : std::string("no answer");
            if (last.rfind("pressed ", 0) == 0) {
                // The prefix "pressed " is 8 characters, so "pressed start" adds "start" and a
                // second press makes "start, start". "typed" is neither recorded nor followed by
                // the pause.
                presses += (presses.empty() ? "" : ", ") + last.substr(8);
                // Pressed twice quickly, a control takes the second press as the repeat of the first.
                pause(600);
            }
            return last == "done";
        },
        timeout_ms);
    if (done) return ::testing::AssertionSuccess();
    // The list lives on the window object, so a page load during the drive empties it and only
    // later toasts are reported.
    auto toasts = program.evaluate("JSON.stringify(window.__localSectionToasts || [])", kStep);
    auto body = program.evaluate("document.body ? document.body.innerText.slice(0, 3000) : ''", kStep);
    return ::testing::AssertionFailure() << "the section never became " << goal << " (presses: " << presses
                                         << "; last look: " << last
                                         << ")\ntoasts seen: " << (toasts ? toasts->dump() : "?") << "\n"
                                         << (body && body->is_string() ? body->get<std::string>() : "");
}

}  // namespace

::testing::AssertionResult start_service_in_page(Program& program, int timeout_ms) {
    // The script returns before it reads the name for this goal, so an empty one will do.
    return drive(program, "running", "", timeout_ms);
}

::testing::AssertionResult stop_service_in_page(Program& program, int timeout_ms) {
    return drive(program, "stopped", "", timeout_ms);
}

::testing::AssertionResult pair_in_page(Program& program, const std::string& name, int timeout_ms) {
    return drive(program, "paired", name, timeout_ms);
}

LocalAgentHome::LocalAgentHome(const Sandbox& sandbox) : path_(sandbox.root + "/agent-home") {
    QDir().mkpath(QString::fromStdString(path_));
    // Must be written before the service starts. A free port of 40123, say, gives
    // {"daemon":{"port":40123}}.
    QFile config(QString::fromStdString(path_ + "/config.json"));
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        config.write(QByteArray::fromStdString(norvanta::to_json_text(Json{{"daemon", {{"port", free_port()}}}})));
}

LocalAgentHome::~LocalAgentHome() {
    // kill treats 0 and negative pids as process groups and 1 is init, so only a pid above 1 is
    // signalled; 0 from service_pid would otherwise hit the test's own group.
    if (const pid_t pid = service_pid(); pid > 1) ::kill(pid, SIGTERM);
}

pid_t LocalAgentHome::service_pid() const {
    QFile file(QString::fromStdString(path_ + "/runtime.json"));
    // No file, text that does not parse, or a pid that is absent or not an integer all give 0,
    // which callers read as no service.
    if (!file.open(QIODevice::ReadOnly)) return 0;
    auto meta = norvanta::parse_json(file.readAll().toStdString());
    if (!meta || !meta->contains("pid") || !(*meta)["pid"].is_number_integer()) return 0;
    return pid_t((*meta)["pid"].get<qint64>());
}

Program::Options LocalAgentHome::options(const std::string& lang, bool test_hooks) const {
    // LC_ALL overrides LANG and the other LC_ variables, so setting both keeps the host's locale
    // from deciding the language.
    Program::Options options{{}, {{"NORVANTA_HOME", path_}, {"LANG", lang}, {"LC_ALL", lang}, {"LANGUAGE", ""}}};
    if (test_hooks) options.env.emplace_back("NORVANTA_AGENTD_TEST_HOOKS", "1");
    return options;
}

::testing::AssertionResult sign_up_on_section(Program& program, const std::string& tag, const std::string& display_name,
                                              const std::string& locale) {
    const int status = register_in_page(program, unique_email(tag), display_name, locale);
    // Any 2xx status passes; a 409 stops here with "register 409", before the section is opened
    // without an account.
    if (status < 200 || status >= 300) return ::testing::AssertionFailure() << "register " << status;
    navigate(program, "/settings/local-runtime/");
    return ::testing::AssertionSuccess();
}

// The answer is dropped, so returning does not show that the service has ended;
// stop_service_in_page waits for the label.
void stop_local_agent(Program& program) { program.invoke("stop_local_agent_service"); }

}  // namespace e2e
