// Approvals of this computer's agent service in the real program's window: the devices tab shows
// exactly what each waiting request will run (an MCP server, tool and arguments; a file path; a
// program line), and approving one on its card runs it through the real agent service.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "in_window.h"
#include "local_section.h"

using namespace e2e;

class LocalApprovalsWindow : public InWindow {
protected:
    // A run with the agent service of `home` (its test hooks on), in English, signed up as a new
    // account (`tag`) on the local runtime section, and this machine paired with the cloud: the
    // devices tab lists its local approvals and runs.
    void open_paired(const LocalAgentHome& home, const std::string& tag);
};

namespace {

constexpr int kEvaluationStep = 5000;
// Two Hebrew words ("aleph", "bet").
constexpr const char* kAleph = "\xD7\x90\xD7\x9C\xD7\xA3";
constexpr const char* kBet = "\xD7\x91\xD7\x99\xD7\xAA";

// The inner text of the first element with `testid` whose text holds `part`, or "".
std::string card_text(Program& program, const std::string& testid, const std::string& part) {
    auto v = program.evaluate("(() => { const c = [...document.querySelectorAll('[data-testid=\"" + testid +
                                  "\"]')].find((e) => e.innerText.includes(" + norvanta::to_json_text(Json(part)) +
                                  ")); return c ? c.innerText : ''; })()",
                              kEvaluationStep);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Clicks the button labelled `label` inside that element (with `focused`, as the keyboard does, from
// the button holding the focus); false when there is none to click.
bool click_in_card(Program& program, const std::string& testid, const std::string& part, const std::string& label,
                   bool focused = false) {
    auto v = program.evaluate(
        "(() => { const c = [...document.querySelectorAll('[data-testid=\"" + testid +
            "\"]')].find((e) => e.innerText.includes(" + norvanta::to_json_text(Json(part)) +
            ")); const b = c && [...c.querySelectorAll('button')].find((x) => x.innerText.trim() === " +
            norvanta::to_json_text(Json(label)) + " && !x.disabled); if (!b) return false; " +
            (focused ? "b.focus(); " : "") + "b.click(); return true; })()",
        kEvaluationStep);
    return v && v->is_boolean() && v->get<bool>();
}

bool click_testid(Program& program, const std::string& testid) {
    auto v = program.evaluate("(() => { const el = document.querySelector('[data-testid=\"" + testid +
                                  "\"]'); if (!el || el.disabled) return false; el.click(); return true; })()",
                              kEvaluationStep);
    return v && v->is_boolean() && v->get<bool>();
}

bool click_button(Program& program, const std::string& label) {
    auto v = program.evaluate(
        "(() => { const b = [...document.querySelectorAll('button')].find((x) => x.innerText.trim() === " +
            norvanta::to_json_text(Json(label)) +
            " && !x.disabled); if (!b) return false; b.click(); return true; })()",
        kEvaluationStep);
    return v && v->is_boolean() && v->get<bool>();
}

// Whether the page's text anywhere holds `text`.
bool page_has(Program& program, const std::string& text) {
    auto v = program.evaluate("document.body.innerText.includes(" + norvanta::to_json_text(Json(text)) + ")",
                              kEvaluationStep);
    return v && v->is_boolean() && v->get<bool>();
}

std::string body(Program& program) {
    auto v = program.evaluate("document.body ? document.body.innerText.slice(0, 4000) : ''", kEvaluationStep);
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

// Queues one approval through the service's own test hook (requests from the cloud connection
// wait the same way).
void enqueue_approval(Program& program, const Json& request) {
    Json answer = program.invoke("invoke_local_agent_rpc",
                                 {{"method", "test_enqueue_approval"}, {"params", request}, {"longRunning", false}});
    ASSERT_TRUE(answer.value("ok", false)) << norvanta::to_json_text(answer).substr(0, 2000);
}

}  // namespace

void LocalApprovalsWindow::open_paired(const LocalAgentHome& home, const std::string& tag) {
    ASSERT_TRUE(launch(home.options("en_US.UTF-8", true)));
    ASSERT_TRUE(sign_up_on_section(program(), tag, "Approval Tester"));
    ASSERT_TRUE(start_service_in_page(program()));
    ASSERT_TRUE(pair_in_page(program(), "Approval desk"));
}

TEST_F(LocalApprovalsWindow, TheCardShowsWhatWillRunAndApprovingRunsIt) {
    ASSERT_TRUE(start_cloud());
    const LocalAgentHome agent(sandbox());
    const std::string& home = agent.path();
    const std::string echo_server = std::string(NORVANTA_SOURCE_DIR) + "/agentd/test/fixtures/mcp-echo-server.mjs";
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
    ASSERT_NO_FATAL_FAILURE(open_paired(agent, "approvals"));
    Program& program = this->program();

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
    for (const auto& request : requests) ASSERT_NO_FATAL_FAILURE(enqueue_approval(program, request));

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
        const auto order = program.evaluate(
            left_of_words + "(" + norvanta::to_json_text(Json::array({kAleph, kBet})) + ")", kEvaluationStep);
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
                kEvaluationStep);
            pause(500);
            EXPECT_TRUE(
                save_screenshot(program, folder + "/window-local-approvals-escaped-" + std::to_string(width) + ".png"));
            program.evaluate("window.scrollTo(0, 0)", kEvaluationStep);
        }
    }

    // Approving on the card runs the request through the agent service; the card goes, and the
    // focus its button held moves on (the next card, the list), never to the body.
    const std::string focus_off_body =
        "(() => { const el = document.activeElement; return !!el && el !== document.body && "
        "el !== document.documentElement; })()";
    // The window under the test display need not be the focused one: the page is told it is, so
    // that the focus moves (and its events fire) as for a person at the keyboard.
    ASSERT_TRUE(program.devtools("Emulation.setFocusEmulationEnabled", Json{{"enabled", true}}));
    for (const auto& [title, parts] : cards) {
        ASSERT_TRUE(wait_until([&] { return click_in_card(program, "local-approval", title, "Approve", true); }, 30000))
            << title << "\n"
            << body(program);
        ASSERT_TRUE(wait_until([&] { return card_text(program, "local-approval", title).empty(); }, 30000)) << title;
        pause(300);
        EXPECT_TRUE(page_true(program, focus_off_body, 5000))
            << title << ": the focus is on "
            << program.evaluate("document.activeElement?.outerHTML.slice(0, 120)").value_or(Json()).dump();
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

    stop_local_agent(program);
}

// Cards of any size show at once, in the order of their characters: a megabyte in one word, a
// hundred thousand words and ten thousand words written right to left each show their approval
// card and recent-runs entry within a second (by the page's clock, stretched on a busy machine);
// a word with right-to-left letters keeps its quotes, escapes, dots and Latin tail in place.
TEST_F(LocalApprovalsWindow, CardsOfAnySizeShowAtOnceInReadingOrder) {
    ASSERT_TRUE(start_cloud());
    const LocalAgentHome agent(sandbox());
    const std::string& home = agent.path();
    ASSERT_NO_FATAL_FAILURE(open_paired(agent, "long-cards"));
    Program& program = this->program();

    // Reading order: a word starting with a right-to-left letter and holding an escape, a path whose
    // file name is written right to left, and a word mixing both directions.
    const std::string alef = "\xD7\x90", bet = "\xD7\x91", gimel = "\xD7\x92";
    const std::string mixed = "abc-" + alef + bet + gimel + "-def-" + gimel + bet + ".txt";
    ASSERT_NO_FATAL_FAILURE(enqueue_approval(program, {{"kind", "command"},
                                                       {"summary", "Echo an escaped word"},
                                                       {"payload", {{"command", "echo"}, {"args", {alef + "\tb"}}}}}));
    ASSERT_NO_FATAL_FAILURE(enqueue_approval(program, {{"kind", "read_file"},
                                                       {"summary", "Read the named script"},
                                                       {"payload", {{"path", "/tmp/x/" + alef + bet + ".txt.sh"}}}}));
    ASSERT_NO_FATAL_FAILURE(enqueue_approval(program, {{"kind", "command"},
                                                       {"summary", "Echo a mixed word"},
                                                       {"payload", {{"command", "echo"}, {"args", {mixed}}}}}));

    ASSERT_TRUE(wait_until([&] { return click_testid(program, "tab-devices"); }, 20000));
    ASSERT_TRUE(wait_until([&] { return click_button(program, "Approvals and runs"); }, 30000)) << body(program);
    ASSERT_TRUE(wait_until([&] { return !card_text(program, "local-approval", "Echo a mixed word").empty(); }, 30000))
        << body(program);

    // The characters of a card's shown value, sorted by where their boxes stand from left to right,
    // and as they should stand: in their order, each run of right-to-left letters reversed.
    const std::string reading = R"js(((title, detail) => {
        const card = [...document.querySelectorAll('[data-testid="local-approval"]')]
            .find((e) => e.innerText.includes(title));
        const code = card && card.querySelector(`[data-testid="detail-${detail}"] code`);
        if (!code) return null;
        const chars = [];
        const walk = document.createTreeWalker(code, NodeFilter.SHOW_TEXT);
        while (walk.nextNode()) {
            const node = walk.currentNode;
            for (let i = 0; i < node.length; i += 1) {
                const range = document.createRange();
                range.setStart(node, i);
                range.setEnd(node, i + 1);
                const box = range.getBoundingClientRect();
                chars.push({ ch: node.data[i], x: box.left + box.width / 2, top: box.top });
            }
        }
        const expected = [];
        let run = [];
        for (const c of chars) {
            if (/[\u0590-\u05FF]/.test(c.ch)) run.push(c.ch);
            else expected.push(...run.reverse(), c.ch), (run = []);
        }
        expected.push(...run.reverse());
        return {
            text: chars.map((c) => c.ch).join(''),
            seen: [...chars].sort((a, b) => a.x - b.x).map((c) => c.ch).join(''),
            expected: expected.join(''),
            lines: new Set(chars.map((c) => Math.round(c.top))).size,
        };
    }))js";
    const struct {
        const char* title;
        const char* detail;
        std::string shown;
    } orders[] = {
        {"Echo an escaped word", "command", "echo $'" + alef + "\\tb'"},
        {"Read the named script", "path", "'/tmp/x/" + alef + bet + ".txt.sh'"},
        {"Echo a mixed word", "command", "echo '" + mixed + "'"},
    };
    for (const auto& o : orders) {
        const auto r = program.evaluate(
            reading + "(" + norvanta::to_json_text(Json(o.title)) + ", " + norvanta::to_json_text(Json(o.detail)) + ")",
            kEvaluationStep);
        ASSERT_TRUE(r && r->is_object()) << o.title;
        EXPECT_EQ((*r)["text"], o.shown) << o.title;
        ASSERT_EQ((*r)["lines"], 1) << o.title;
        EXPECT_EQ((*r)["seen"], (*r)["expected"]) << o.title;
    }

    // Long cards: the time from the page having both lists (the agent service's answers) until the
    // new approval card and its recent-runs entry are laid out, by the page's clock; negative when
    // they never show. A reading that did not land (its lists took too long on a busy machine) is
    // followed by another press of Refresh.
    const std::string shown_after_refresh = R"js(((title) => new Promise((resolve) => {
        const core = window.__NORVANTA__.core;
        const invoke = core.invoke;
        let answered = 0;
        core.invoke = (command, args) => invoke.call(core, command, args).then((value) => {
            if (command === 'list_local_approvals' || command === 'list_local_run_history') answered = performance.now();
            return value;
        });
        const start = performance.now();
        let pressed = 0;
        const done = (value) => { core.invoke = invoke; resolve(value); };
        const find = (testid) => [...document.querySelectorAll(`[data-testid="${testid}"]`)]
            .find((e) => e.textContent.includes(title));
        // The devices panel's Refresh when no reading runs.
        const refresh = () => {
            const panel = document.querySelector('[data-testid="device-management"]');
            return panel && [...panel.querySelectorAll('button')]
                .find((b) => b.textContent.trim() === 'Refresh' && !b.disabled);
        };
        const look = () => {
            if (find('local-approval') && find('local-run')) {
                document.body.getBoundingClientRect();
                return requestAnimationFrame(() => done(answered ? performance.now() - answered : -2));
            }
            if (performance.now() - start > 240000) return done(-1);
            const button = refresh();
            if (button && performance.now() - pressed > 1000) {
                pressed = performance.now();
                button.click();
            }
            setTimeout(look, 10);
        };
        look();
    })))js";
    std::string megabyte;
    while (megabyte.size() < (1u << 20)) megabyte += "abcdefgh";
    std::vector<std::string> words, rtl_words;
    for (int i = 0; i < 100000; ++i) words.push_back("w" + std::to_string(i));
    for (int i = 0; i < 10000; ++i) rtl_words.push_back(alef + bet + gimel + "-" + std::to_string(i));
    const struct {
        const char* title;
        Json args;
        std::size_t characters;  // of the one long word
    } longs[] = {
        {"Echo a megabyte in one word", Json::array({megabyte}), megabyte.size()},
        {"Echo a hundred thousand words", words, 0},
        {"Echo ten thousand words written right to left", rtl_words, 0},
    };
    const double bound = 1000 * time_scale();
    for (const auto& l : longs) {
        ASSERT_NO_FATAL_FAILURE(enqueue_approval(
            program,
            {{"kind", "command"}, {"summary", l.title}, {"payload", {{"command", "echo"}, {"args", l.args}}}}));
        const auto took = program.evaluate(shown_after_refresh + "(" + norvanta::to_json_text(Json(l.title)) + ")",
                                           scaled_ms(250000));
        ASSERT_TRUE(took && took->is_number()) << l.title << ": the page did not answer";
        EXPECT_GE(took->get<double>(), 0) << l.title << " not shown\n" << body(program).substr(0, 1500);
        EXPECT_LT(took->get<double>(), bound) << l.title;
        // The card names how much of the word the service left out, exactly: the word is listed as
        // 2,000 characters, its cut mark ("[… N characters cut]", 19 characters and N's digits) included.
        if (l.characters) {
            std::string mark;
            for (std::size_t digits = 1; digits < 16 && mark.empty(); ++digits) {
                const std::string left_out = std::to_string(l.characters - (2000 - 19 - digits));
                if (left_out.size() == digits) mark = "[\xE2\x80\xA6 " + left_out + " characters cut]";
            }
            EXPECT_NE(card_text(program, "local-approval", l.title).find(mark), std::string::npos)
                << mark << " in " << card_text(program, "local-approval", l.title).substr(1900);
        }
    }

    // "Copy all" puts the whole command line on the clipboard.
    ASSERT_TRUE(wait_until(
        [&] { return click_in_card(program, "local-approval", "Echo a megabyte in one word", "Copy all"); }, 20000));
    ASSERT_TRUE(wait_until(
        [&] {
            return card_text(program, "local-approval", "Echo a megabyte in one word").find("Copied") !=
                   std::string::npos;
        },
        20000))
        << card_text(program, "local-approval", "Echo a megabyte in one word").substr(0, 300);
    Json clip = program.invoke("get_local_clipboard");
    ASSERT_TRUE(clip.value("ok", false)) << norvanta::to_json_text(clip).substr(0, 300);
    EXPECT_TRUE(clip["value"]["content"] == "echo " + megabyte);

    // Pictures of the long and right-to-left cards for a look (not a check): set NORVANTA_E2E_SCREENSHOTS.
    if (const std::string folder = screenshot_folder(); !folder.empty()) {
        for (const auto& [width, height] : kShotSizes) {
            set_window_size(program, width, height, 500);
            for (const auto& [title, tag] :
                 {std::pair{"Echo an escaped word", "order"}, std::pair{"Echo ten thousand words", "long"}}) {
                program.evaluate(
                    "[...document.querySelectorAll('[data-testid=\"local-approval\"]')].find((c) => "
                    "c.innerText.includes('" +
                        std::string(title) + "')).scrollIntoView({ block: 'start' })",
                    kEvaluationStep);
                pause(800);
                EXPECT_TRUE(save_screenshot(
                    program, folder + "/window-local-approvals-" + tag + "-" + std::to_string(width) + ".png"));
            }
        }
    }

    stop_local_agent(program);
}

// Requests of any size on the devices tab: a pending request of 10 MB (with a megabyte title), one of
// a million control characters (its kind too), one with a megabyte kind, and twenty runs of a
// megabyte each in the history are all shown, cut, with their buttons; Deny takes its card away at
// once; a list that cannot be read says so in the person's language and reads again on request.
TEST_F(LocalApprovalsWindow, LargeRequestsAreShownCutAndDecidedAtOnce) {
    ASSERT_TRUE(start_cloud());
    const LocalAgentHome agent(sandbox());
    const std::string& home = agent.path();
    const std::string megabyte(1u << 20, 'm');
    // Twenty runs of a megabyte, kept whole as an earlier version of the service kept them.
    Json runs = Json::array();
    for (int i = 0; i < 20; ++i) {
        runs.push_back(
            {{"id", "run_old" + std::to_string(i)},
             {"source", "local"},
             {"run_type", "command"},
             {"status", "completed"},
             {"summary", "Old run " + std::to_string(i) + " " + megabyte},
             {"request_payload", {{"command", "echo"}, {"args", Json::array({megabyte})}}},
             {"stdout", megabyte},
             {"stderr", megabyte},
             {"started_at", "2026-01-01T00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00.000Z"}});
    }
    ASSERT_NO_FATAL_FAILURE(write_file(home + "/run-history.json", norvanta::to_json_text(runs)));
    ASSERT_NO_FATAL_FAILURE(open_paired(agent, "large-requests"));
    Program& program = this->program();

    std::string controls;
    controls.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) controls.push_back(char(1 + i % 31));
    ASSERT_NO_FATAL_FAILURE(enqueue_approval(
        program, {{"kind", "command"},
                  {"summary", "Echo ten megabytes " + megabyte},
                  {"payload", {{"command", "echo"}, {"args", Json::array({std::string(10u << 20, 't')})}}}}));
    ASSERT_NO_FATAL_FAILURE(enqueue_approval(
        program,
        {{"kind", controls}, {"summary", "Control characters " + controls}, {"payload", {{"command", controls}}}}));
    ASSERT_NO_FATAL_FAILURE(enqueue_approval(
        program, {{"kind", "kind-" + megabyte}, {"summary", "A megabyte kind"}, {"payload", Json::object()}}));

    ASSERT_TRUE(wait_until([&] { return click_testid(program, "tab-devices"); }, 20000));
    ASSERT_TRUE(wait_until([&] { return click_button(program, "Approvals and runs"); }, 30000)) << body(program);
    for (const char* title : {"Echo ten megabytes", "Control characters", "A megabyte kind"})
        ASSERT_TRUE(wait_until([&] { return !card_text(program, "local-approval", title).empty(); }, 30000))
            << title << "\n"
            << body(program);
    // Every card is drawn cut, its buttons right below; the history's runs are there too.
    const auto sizes = program.evaluate(
        "[...document.querySelectorAll('[data-testid=\"local-approval\"], [data-testid=\"local-run\"]')]"
        ".map((c) => c.innerText.length)",
        kEvaluationStep);
    ASSERT_TRUE(sizes && sizes->is_array());
    EXPECT_EQ(sizes->size(), 3u + 12u) << sizes->dump();
    for (const auto& size : *sizes) EXPECT_LT(size.get<int>(), 30000) << sizes->dump();
    EXPECT_NE(card_text(program, "local-approval", "Echo ten megabytes").find("characters cut]"), std::string::npos);
    EXPECT_NE(card_text(program, "local-run", "Old run 19").find("characters cut]"), std::string::npos);
    EXPECT_FALSE(page_has(program, "Nothing is waiting for approval."));
    EXPECT_FALSE(page_has(program, "No runs on this computer yet."));

    // Deny takes the ten-megabyte card away at once (by the page's clock, stretched on a busy machine).
    const std::string deny_took = R"js(((title) => new Promise((resolve) => {
        const card = () => [...document.querySelectorAll('[data-testid="local-approval"]')]
            .find((e) => e.textContent.includes(title));
        const button = [...card().querySelectorAll('button')].find((b) => b.textContent.trim() === 'Deny');
        const start = performance.now();
        button.click();
        const look = () => {
            if (!card()) return resolve(performance.now() - start);
            if (performance.now() - start > 120000) return resolve(-1);
            setTimeout(look, 5);
        };
        look();
    })))js";
    const auto took = program.evaluate(deny_took + "('Echo ten megabytes')", scaled_ms(130000));
    ASSERT_TRUE(took && took->is_number());
    EXPECT_GE(took->get<double>(), 0) << "the card stayed";
    EXPECT_LT(took->get<double>(), 1000 * time_scale());
    // The toast reads in English.
    EXPECT_TRUE(wait_until([&] { return page_has(program, "Denied the request on this computer"); }, 10000))
        << body(program);
    EXPECT_FALSE(page_true(program, "/[\\u4e00-\\u9fff]/.test(document.body.innerText)", 1000))
        << "no Chinese text in the English interface";

    // A list that cannot be read says so, in English, and reads again on request.
    program.evaluate(R"js((() => {
        const core = window.__NORVANTA__.core;
        window.__realInvoke = core.invoke;
        core.invoke = (command, args) => command === 'list_local_approvals'
            ? Promise.reject(new Error('agentd_connect_failed: the test refused it'))
            : window.__realInvoke.call(core, command, args);
    })())js",
                     kEvaluationStep);
    // The devices panel's own Refresh (other tabs of the page have theirs).
    ASSERT_TRUE(wait_until([&] { return click_in_card(program, "device-management", "", "Refresh"); }, 20000));
    ASSERT_TRUE(wait_until(
        [&] { return page_has(program, "The requests waiting on this computer could not be read."); }, 30000))
        << program
               .evaluate(
                   "JSON.stringify({ overridden: !!window.__realInvoke, sections: [...document.querySelectorAll("
                   "'[data-testid=device-management] button')].map((b) => b.textContent.slice(0, 40)) })",
                   kEvaluationStep)
               .value_or(Json())
               .dump();
    EXPECT_FALSE(page_has(program, "Nothing is waiting for approval."));
    program.evaluate("window.__NORVANTA__.core.invoke = window.__realInvoke", kEvaluationStep);
    ASSERT_TRUE(wait_until([&] { return click_button(program, "Read again"); }, 20000));
    EXPECT_TRUE(wait_until([&] { return !card_text(program, "local-approval", "Control characters").empty(); }, 30000))
        << body(program);
    EXPECT_FALSE(page_has(program, "could not be read"));

    stop_local_agent(program);
}
