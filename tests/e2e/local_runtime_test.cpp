// The local runtime page in the real program's window with the real agent service and the
// development cloud service: start the service from the page, run a command in the workbench and
// watch its output, stop a process, stop the service, and pair this machine with the cloud.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <sys/types.h>

#include "in_window.h"
#include "local_section.h"
#include "processes.h"

using namespace e2e;

class LocalRuntimeWindow : public InWindow {
protected:
    // A run with the agent service of `home`, the program in `lang`, signed up as a new account with
    // `locale` on the local runtime section.
    void open_section(const LocalAgentHome& home, const std::string& lang = "en_US.UTF-8",
                      const std::string& locale = "en-US") {
        ASSERT_TRUE(launch(home.options(lang)));
        ASSERT_TRUE(sign_up_on_section(program(), "window", "Window Tester", locale));
    }
};

namespace {

// Small page helpers, evaluated in the window.
const char* kHelpers = R"JS(
window.__lr = {
  q: (id) => document.querySelector(`[data-testid="${id}"]`),
  text: (id) => { const el = window.__lr.q(id); return el ? el.innerText : null; },
  click: (id) => { const el = window.__lr.q(id); if (!el || el.disabled) return false; el.click(); return true; },
  fill: (id, value) => {
    const el = window.__lr.q(id);
    if (!el) return false;
    const proto = el.tagName === "TEXTAREA" ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, "value").set.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
    return true;
  },
};
true
)JS";

// One evaluation in the page may wait this long; a call made while the document changes may
// never be answered, so waits retry with short steps.
constexpr int kStep = 5000;

class Page {
public:
    explicit Page(Program& program) : program_(program) {}

    bool helpers() {
        auto v = program_.evaluate(kHelpers, kStep);
        return v && v->is_boolean();
    }
    std::string text(const std::string& id) {
        auto v =
            program_.evaluate("window.__lr ? window.__lr.text(" + norvanta::to_json_text(Json(id)) + ") : null", kStep);
        return v && v->is_string() ? v->get<std::string>() : std::string();
    }
    bool click(const std::string& id) {
        return wait_until(
            [&] {
                helpers();
                auto v = program_.evaluate("window.__lr.click(" + norvanta::to_json_text(Json(id)) + ")", kStep);
                return v && v->is_boolean() && v->get<bool>();
            },
            20000);
    }
    bool fill(const std::string& id, const std::string& value) {
        helpers();
        auto v = program_.evaluate(
            "window.__lr.fill(" + norvanta::to_json_text(Json(id)) + ", " + norvanta::to_json_text(Json(value)) + ")",
            kStep);
        return v && v->is_boolean() && v->get<bool>();
    }
    bool wait_text(const std::string& id, const std::string& part, int timeout_ms = 30000) {
        return wait_until(
            [&] {
                helpers();
                return text(id).find(part) != std::string::npos;
            },
            timeout_ms);
    }

    // What the page shows, for failure messages.
    std::string body() {
        auto v = program_.evaluate("document.body ? document.body.innerText.slice(0, 3000) : ''", kStep);
        return v && v->is_string() ? v->get<std::string>() : std::string();
    }

private:
    Program& program_;
};

// A shell script whose members replace one another every `period` seconds, ignoring SIGTERM; each
// prints "member <pid of the next>"; after `hops` members the last prints "last". Every member (and
// the launcher holding them) carries `name` in its command line, so one unnamed yet is found too.
std::string relay_args(const std::string& period, int hops, const std::string& name = "relay") {
    return "-c 'trap \"\" TERM; n=0; r() { sleep " + period + "; n=$((n+1)); if [ $n -lt " + std::to_string(hops) +
           " ]; then r & echo member $!; else echo last; fi; }; r & echo member $!; echo started' " + name;
}

// The processes whose command line holds `name`, as "<pid> " each.
std::string running_named(const std::string& name) {
    std::string out;
    for (const ProcessEntry& entry : list_processes())
        if (entry.command.find(name) != std::string::npos && is_running(entry.pid))
            out += std::to_string(entry.pid) + " ";
    return out;
}

// Every "member <pid>" the runs of this agent home printed, read from their logs.
std::vector<pid_t> members(const Sandbox& sandbox) {
    std::vector<pid_t> pids;
    static const QRegularExpression line(QStringLiteral("^member (\\d+)$"), QRegularExpression::MultilineOption);
    QDirIterator logs(QString::fromStdString(sandbox.root + "/agent-home/logs/processes"),
                      {QStringLiteral("stdout.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        QFile file(logs.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        auto it = line.globalMatch(QString::fromUtf8(file.readAll()));
        while (it.hasNext()) pids.push_back(pid_t(it.next().captured(1).toLongLong()));
    }
    return pids;
}

std::string running_members(const Sandbox& sandbox) {
    std::string out;
    for (pid_t pid : members(sandbox))
        if (is_running(pid)) out += std::to_string(pid) + " ";
    return out;
}

}  // namespace

// A run whose members replace one another (and ignore SIGTERM) reads "Completed" only once its last
// member has ended, and a stop and the service's stop from the page end every member.
TEST_F(LocalRuntimeWindow, ARunOfRelayedMembersEndsWithTheLastOfThem) {
    ASSERT_TRUE(start_cloud());
    Sandbox& sandbox = this->sandbox();
    const LocalAgentHome agent(sandbox);
    ASSERT_NO_FATAL_FAILURE(open_section(agent));
    Program& program = this->program();
    Page page(program);
    ASSERT_TRUE(page.wait_text("daemon-label", "Stopped")) << page.body();
    ASSERT_TRUE(start_service_in_page(program)) << program.error_output();
    ASSERT_TRUE(page.click("tab-workbench"));

    // The program ends at once; its members hand over 40 times.
    ASSERT_TRUE(page.fill("command-input", "sh"));
    ASSERT_TRUE(page.fill("args-input", relay_args("0.05", 40)));
    ASSERT_TRUE(page.click("run-command"));
    EXPECT_TRUE(page.wait_text("session-status", "Completed")) << page.text("session-error");
    EXPECT_TRUE(page.wait_text("live-output", "last"));
    EXPECT_EQ(running_members(sandbox), "");
    EXPECT_GE(members(sandbox).size(), 40u);

    // Stopped from the page while its members hand over.
    ASSERT_TRUE(page.fill("args-input", relay_args("0.05", 1200)));
    ASSERT_TRUE(page.click("run-command"));
    EXPECT_TRUE(page.wait_text("live-output", "started"));
    EXPECT_TRUE(page.wait_text("live-output", "member"));
    ASSERT_TRUE(page.click("stop-process"));
    EXPECT_TRUE(page.wait_text("session-status", "Stopped")) << page.text("session-status");
    EXPECT_EQ(running_members(sandbox), "");

    // Left running when the service is stopped from the page. The page reads "Stopped" once the
    // service no longer answers; the service still ends its runs (and records their output) after
    // that, and their launchers end whatever is left once it is gone. The run is over when the
    // service has exited and no process of the run (its launcher included) is left.
    const std::string name = "relay-" + QDir(QString::fromStdString(sandbox.root)).dirName().toStdString();
    ASSERT_TRUE(page.fill("args-input", relay_args("0.2", 300, name)));
    ASSERT_TRUE(page.click("run-command"));
    EXPECT_TRUE(page.wait_text("live-output", "started"));
    const pid_t service = agent.service_pid();
    ASSERT_GT(service, 0);
    EXPECT_NE(running_named(name), "") << "the run's processes are found by their name";
    ASSERT_TRUE(page.click("tab-status"));
    EXPECT_TRUE(stop_service_in_page(program));
    EXPECT_TRUE(wait_until([&] { return !is_running(service); }, 20000)) << "the service has not exited";
    EXPECT_TRUE(wait_until([&] { return running_named(name).empty(); }, 20000)) << running_named(name);
    EXPECT_EQ(running_members(sandbox), "");
    const size_t seen = members(sandbox).size();
    wait_until([] { return false; }, 1000);
    EXPECT_EQ(members(sandbox).size(), seen) << "no member is born after the service stopped";
    EXPECT_EQ(running_named(name), "") << "no process of the run is born after its launcher ended";
    if (HasFailure()) stop_local_agent(program);
}

TEST_F(LocalRuntimeWindow, StartRunAStopAndStopTheService) {
    ASSERT_TRUE(start_cloud());
    Sandbox& sandbox = this->sandbox();
    const LocalAgentHome agent(sandbox);
    ASSERT_NO_FATAL_FAILURE(open_section(agent));
    Program& program = this->program();
    Page page(program);

    ASSERT_TRUE(page.wait_text("daemon-label", "Stopped")) << page.body();
    ASSERT_TRUE(start_service_in_page(program)) << program.error_output();

    // A command that prints, waits and prints again: both lines arrive and the run completes.
    ASSERT_TRUE(page.click("tab-workbench"));
    ASSERT_TRUE(page.fill("command-input", "sh"));
    ASSERT_TRUE(page.fill("args-input", "-c 'echo first line; sleep 1; echo \"second line\"'"));
    ASSERT_TRUE(page.click("run-command"));
    EXPECT_TRUE(page.wait_text("live-output", "first line"));
    EXPECT_TRUE(page.wait_text("live-output", "second line"));
    EXPECT_TRUE(page.wait_text("session-status", "Completed")) << page.text("session-error");
    EXPECT_TRUE(page.wait_text("session-exit", "/ 0"));

    // A long-running process streams output until it is stopped.
    ASSERT_TRUE(page.fill("command-input", "sh"));
    ASSERT_TRUE(page.fill("args-input", "-c 'i=0; while true; do i=$((i+1)); echo tick $i; sleep 0.2; done'"));
    ASSERT_TRUE(page.click("run-command"));
    EXPECT_TRUE(page.wait_text("live-output", "tick 3"));
    EXPECT_TRUE(page.wait_text("session-status", "Running"));
    ASSERT_TRUE(page.click("stop-process"));
    EXPECT_TRUE(page.wait_text("session-status", "Stopped"))
        << page.text("session-status") << page.text("session-error");

    ASSERT_TRUE(page.click("tab-status"));
    EXPECT_TRUE(stop_service_in_page(program));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(sandbox.root + "/agent-home/runtime.json")));
    if (HasFailure()) stop_local_agent(program);
}

TEST_F(LocalRuntimeWindow, PairWithTheCloudAndSeeTheDeviceListed) {
    ASSERT_TRUE(start_cloud());
    Sandbox& sandbox = this->sandbox();
    const LocalAgentHome agent(sandbox);
    ASSERT_NO_FATAL_FAILURE(open_section(agent));
    Program& program = this->program();
    Page page(program);

    ASSERT_TRUE(page.wait_text("pair-badge", "Not paired")) << page.body();
    ASSERT_TRUE(pair_in_page(program, "Window test desk"));

    // The agent holds the credentials; its token is in config.json only, never in the page's log.
    QFile config(QString::fromStdString(sandbox.root + "/agent-home/config.json"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    auto stored = norvanta::parse_json(config.readAll().toStdString());
    ASSERT_TRUE(stored && stored->contains("device"));
    const std::string token = (*stored)["device"].value("deviceToken", "");
    EXPECT_FALSE(token.empty());
    EXPECT_EQ(program.error_output().find(token), std::string::npos);

    ASSERT_TRUE(page.click("tab-devices"));
    EXPECT_TRUE(page.wait_text("device-management", "Window test desk")) << page.body();
    EXPECT_TRUE(page.wait_text("device-management", "This computer"));
    stop_local_agent(program);
}

// Screenshots of the page in the window for a look (not a check): set NORVANTA_E2E_SCREENSHOTS to a
// folder.
TEST_F(LocalRuntimeWindow, Screenshots) {
    const std::string folder = screenshot_folder();
    if (folder.empty()) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    ASSERT_TRUE(start_cloud());
    const std::pair<const char*, const char*> locales[] = {
        {"en-US", "en_US.UTF-8"}, {"zh-CN", "zh_CN.UTF-8"}, {"fr-FR", "fr_FR.UTF-8"}, {"es-ES", "es_ES.UTF-8"}};
    for (const auto& [tag, lang] : locales) {
        next_run();
        const LocalAgentHome agent(this->sandbox());
        ASSERT_NO_FATAL_FAILURE(open_section(agent, lang, tag));
        Program& program = this->program();
        Page page(program);
        ASSERT_TRUE(start_service_in_page(program));
        for (const auto& [width, height] : kShotSizes) {
            set_window_size(program, width, height, 500);
            for (const char* tab : {"tab-status", "tab-capabilities", "tab-workbench", "tab-devices"}) {
                if (std::string(tab) != "tab-devices") page.click("tab-local-runtime");
                page.click(tab);
                pause(1200);
                EXPECT_TRUE(save_screenshot(program, folder + "/window-local-runtime-" + tag + "-" +
                                                         std::to_string(width) + "-" + (tab + 4) + ".png"));
            }
        }
        stop_local_agent(program);
    }
}
