// Approvals of this computer's agent service in the real program's window: the devices tab shows
// exactly what each waiting request will run (an MCP server, tool and arguments; a file path; a
// program line), and approving one on its card runs it through the real agent service.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/types.h>

#include "in_window.h"

using namespace e2e;

class LocalApprovalsWindow : public InWindow {};

namespace {

constexpr int kStep = 5000;
// Two Hebrew words ("aleph", "bet").
constexpr const char* kAleph = "\xD7\x90\xD7\x9C\xD7\xA3";
constexpr const char* kBet = "\xD7\x91\xD7\x99\xD7\xAA";

// The inner text of the first element with `testid` whose text holds `part`, or "".
std::string card_text(Program& program, const std::string& testid, const std::string& part) {
    auto v = program.evaluate("(() => { const c = [...document.querySelectorAll('[data-testid=\"" + testid +
                                  "\"]')].find((e) => e.innerText.includes(" + norvanta::to_json_text(Json(part)) +
                                  ")); return c ? c.innerText : ''; })()",
                              kStep);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Clicks the button labelled `label` inside that element; false when there is none to click.
bool click_in_card(Program& program, const std::string& testid, const std::string& part, const std::string& label) {
    auto v = program.evaluate(
        "(() => { const c = [...document.querySelectorAll('[data-testid=\"" + testid +
            "\"]')].find((e) => e.innerText.includes(" + norvanta::to_json_text(Json(part)) +
            ")); const b = c && [...c.querySelectorAll('button')].find((x) => x.innerText.trim() === " +
            norvanta::to_json_text(Json(label)) +
            " && !x.disabled); if (!b) return false; b.click(); return true; })()",
        kStep);
    return v && v->is_boolean() && v->get<bool>();
}

bool click_testid(Program& program, const std::string& testid) {
    auto v = program.evaluate("(() => { const el = document.querySelector('[data-testid=\"" + testid +
                                  "\"]'); if (!el || el.disabled) return false; el.click(); return true; })()",
                              kStep);
    return v && v->is_boolean() && v->get<bool>();
}

bool click_button(Program& program, const std::string& label) {
    auto v = program.evaluate(
        "(() => { const b = [...document.querySelectorAll('button')].find((x) => x.innerText.trim() === " +
            norvanta::to_json_text(Json(label)) +
            " && !x.disabled); if (!b) return false; b.click(); return true; })()",
        kStep);
    return v && v->is_boolean() && v->get<bool>();
}

std::string body(Program& program) {
    auto v = program.evaluate("document.body ? document.body.innerText.slice(0, 4000) : ''", kStep);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

void write_file(const std::string& path, const std::string& text) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(text));
}

std::string read_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// Ends the agent service this run's home started, should a failed test leave it running.
struct AgentServiceGuard {
    std::string home;
    ~AgentServiceGuard() {
        auto meta = norvanta::parse_json(read_file(home + "/runtime.json"));
        if (meta && meta->contains("pid") && (*meta)["pid"].is_number_integer()) {
            const qint64 pid = (*meta)["pid"].get<qint64>();
            if (pid > 1) ::kill(pid_t(pid), SIGTERM);
        }
    }
};

}  // namespace

TEST_F(LocalApprovalsWindow, TheCardShowsWhatWillRunAndApprovingRunsIt) {
    ASSERT_TRUE(start_cloud());
    const std::string home = sandbox().root + "/agent-home";
    QDir().mkpath(QString::fromStdString(home));
    AgentServiceGuard guard{home};
    const std::string echo_server = std::string(NORVANTA_SOURCE_DIR) + "/agentd/test/fixtures/mcp-echo-server.mjs";
    ASSERT_NO_FATAL_FAILURE(
        write_file(home + "/config.json", norvanta::to_json_text(Json{{"daemon", {{"port", free_port()}}}})));
    // "everything " and "everything" differ only in the blank at the end: only the first one can run.
    const Json echo = {{"command", "node"}, {"args", Json::array({echo_server})}};
    ASSERT_NO_FATAL_FAILURE(write_file(
        home + "/mcp.json",
        norvanta::to_json_text(
            Json{{"mcpServers",
                  {{"echo", echo}, {"everything ", echo}, {"everything", {{"command", "/no/such/server"}}}}}})));
    const std::string user_home = sandbox().home();
    QDir().mkpath(QString::fromStdString(user_home + "/x"));
    // The service's own hook for queueing approvals (requests from the cloud connection wait the same way).
    ASSERT_TRUE(launch({{},
                        {{"NORVANTA_HOME", home},
                         {"NORVANTA_AGENTD_TEST_HOOKS", "1"},
                         {"LANG", "en_US.UTF-8"},
                         {"LC_ALL", "en_US.UTF-8"},
                         {"LANGUAGE", ""}}}));
    Program& program = this->program();
    const int status = register_in_page(program, unique_email("approvals"), "Approval Tester", "en-US");
    ASSERT_TRUE(status >= 200 && status < 300) << "register " << status;
    navigate(program, "/settings/local-runtime/");

    // Pair this machine so the devices tab lists it with its local approvals.
    ASSERT_TRUE(wait_until([&] { return click_testid(program, "start-daemon"); }, 30000)) << body(program);
    ASSERT_TRUE(wait_until(
        [&] {
            program.evaluate(
                "(() => { const el = document.querySelector('[data-testid=\"device-name-input\"]'); if (!el) return "
                "false; Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, 'Approval "
                "desk'); el.dispatchEvent(new Event('input', { bubbles: true })); return true; })()",
                kStep);
            return click_testid(program, "pair-device");
        },
        60000))
        << body(program);
    ASSERT_TRUE(wait_until([&] { return body(program).find("Paired") != std::string::npos; }, 60000)) << body(program);

    const std::string target = sandbox().root + "/approved.txt";
    // A shell script whose name, with a direction override (U+202E) in it, would read "invoice-hs.txt".
    const std::string script = user_home + "/invoice-\xE2\x80\xAEtxt.sh";
    const Json requests = Json::array({
        {{"kind", "invoke_mcp_tool"},
         {"summary", "Echo through the MCP server"},
         {"payload", {{"serverName", "echo"}, {"toolName", "echo"}, {"arguments", {{"text", "from the card"}}}}}},
        {{"kind", "write_file"},
         {"summary", "Write the approved file"},
         {"payload", {{"path", target}, {"content", "written after approval"}, {"overwrite", true}}}},
        {{"kind", "command"},
         {"summary", "Print a greeting"},
         {"payload", {{"command", "sh"}, {"args", Json::array({"-c", "echo hello"})}}}},
        {{"kind", "write_file"},
         {"summary", "Write the invoice script"},
         {"payload", {{"path", script}, {"content", "echo invoice"}, {"overwrite", true}}}},
        {{"kind", "invoke_mcp_tool"},
         {"summary", "Echo through the server with a blank"},
         {"payload", {{"serverName", "everything "}, {"toolName", "echo"}, {"arguments", {{"text", "blank"}}}}}},
        {{"kind", "command"},
         {"summary", "Echo two words written right to left"},
         {"payload", {{"command", "echo"}, {"args", Json::array({kAleph, kBet})}}}},
        {{"kind", "command"},
         {"summary", "Note the working folder"},
         {"payload", {{"command", "sh"}, {"args", Json::array({"-c", "pwd > where.txt"})}, {"cwd", "~/x"}}}},
    });
    for (const auto& request : requests) {
        Json answer =
            program.invoke("invoke_local_agent_rpc",
                           {{"method", "test_enqueue_approval"}, {"params", request}, {"longRunning", false}});
        ASSERT_TRUE(answer.value("ok", false)) << norvanta::to_json_text(answer);
    }

    ASSERT_TRUE(wait_until([&] { return click_testid(program, "tab-devices"); }, 20000));
    ASSERT_TRUE(wait_until([&] { return click_button(program, "Approvals and runs"); }, 30000)) << body(program);

    // Each card names exactly what will run: hidden characters as escapes, blanks at either end in quotes.
    const std::pair<std::string, std::vector<std::string>> cards[] = {
        {"Echo through the MCP server", {"echo / echo", "\"text\": \"from the card\""}},
        {"Write the approved file", {target, "Overwrite"}},
        {"Print a greeting", {"sh -c 'echo hello'"}},
        {"Write the invoice script", {"$'" + user_home + "/invoice-\\u202Etxt.sh'"}},
        {"Echo through the server with a blank", {"'everything ' / echo"}},
        {"Note the working folder", {"sh -c 'pwd > where.txt'", "~/x"}},
        {"Echo two words written right to left", {std::string("echo '") + kAleph + "' '" + kBet + "'"}},
    };
    for (const auto& [title, parts] : cards) {
        ASSERT_TRUE(wait_until([&] { return !card_text(program, "local-approval", title).empty(); }, 30000))
            << body(program);
        const std::string text = card_text(program, "local-approval", title);
        for (const auto& part : parts) EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        EXPECT_EQ(text.find("written after approval"), std::string::npos) << "a file's content is not shown";
    }

    // Words written right to left keep their order on the card: the first argument is drawn left of
    // the second, as a left-to-right reader takes them (drawn as one run they would swap places).
    {
        // Where each word starts on screen, measured over its own characters.
        const std::string left_of_words = R"js(((words) => {
            const card = [...document.querySelectorAll('[data-testid="local-approval"]')]
                .find((e) => e.innerText.includes('Echo two words'));
            const code = card && card.querySelector('code');
            if (!code) return null;
            const texts = [];
            const walk = document.createTreeWalker(code, NodeFilter.SHOW_TEXT);
            while (walk.nextNode()) texts.push(walk.currentNode);
            return words.map((word) => {
                const node = texts.find((n) => n.textContent.includes(word));
                const range = document.createRange();
                const at = node.textContent.indexOf(word);
                range.setStart(node, at);
                range.setEnd(node, at + word.length);
                return range.getBoundingClientRect().left;
            });
        }))js";
        const auto order =
            program.evaluate(left_of_words + "(" + norvanta::to_json_text(Json::array({kAleph, kBet})) + ")", kStep);
        ASSERT_TRUE(order && order->is_array() && order->size() == 2) << (order ? order->dump() : "no answer");
        EXPECT_LT((*order)[0].get<double>(), (*order)[1].get<double>()) << order->dump();
    }

    // Pictures of the waiting cards for a look (not a check): set NORVANTA_E2E_SCREENSHOTS to a folder.
    if (const std::string folder = screenshot_folder(); !folder.empty()) {
        for (const auto& [width, height] : kShotSizes) {
            set_window_size(program, width, height, 500);
            pause(1200);
            EXPECT_TRUE(save_screenshot(program, folder + "/window-local-approvals-" + std::to_string(width) + ".png"));
            // The cards with an escape, quotes and a working folder.
            program.evaluate(
                "[...document.querySelectorAll('[data-testid=\"local-approval\"]')].find((c) => "
                "c.innerText.includes('Write the invoice script')).scrollIntoView({ block: 'center' })",
                kStep);
            pause(500);
            EXPECT_TRUE(
                save_screenshot(program, folder + "/window-local-approvals-escaped-" + std::to_string(width) + ".png"));
            program.evaluate("window.scrollTo(0, 0)", kStep);
        }
    }

    // Approving on the card runs the request through the agent service.
    for (const auto& [title, parts] : cards) {
        ASSERT_TRUE(wait_until([&] { return click_in_card(program, "local-approval", title, "Approve"); }, 30000))
            << title << "\n"
            << body(program);
        ASSERT_TRUE(wait_until([&] { return card_text(program, "local-approval", title).empty(); }, 30000)) << title;
    }
    EXPECT_TRUE(wait_until([&] { return read_file(target) == "written after approval"; }, 30000));
    EXPECT_TRUE(wait_until([&] { return read_file(script) == "echo invoice"; }, 30000));
    EXPECT_TRUE(wait_until([&] { return read_file(user_home + "/x/where.txt") == user_home + "/x\n"; }, 30000))
        << read_file(user_home + "/x/where.txt");
    for (const auto& [title, parts] : cards) {
        EXPECT_TRUE(wait_until(
            [&] {
                click_button(program, "Refresh");
                return card_text(program, "local-run", title).find("Completed") != std::string::npos;
            },
            30000))
            << title << ": " << card_text(program, "local-run", title) << "\n"
            << body(program);
        // The recorded run shows the same details as its approval card.
        const std::string run = card_text(program, "local-run", title);
        for (const auto& part : parts) EXPECT_NE(run.find(part), std::string::npos) << part << " in " << run;
    }
    // The history keeps the file's path and size, never its content.
    EXPECT_EQ(read_file(home + "/run-history.json").find("written after approval"), std::string::npos);

    program.invoke("stop_local_agent_service");
}
