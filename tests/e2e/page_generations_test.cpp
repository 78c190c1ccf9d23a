// A call belongs to the document that made it: answers to calls a page makes while it is leaving
// reach no later document, the next document's own calls each get their own answer, and a page
// that stays because its navigation was stopped gets every answer.
#include <gtest/gtest.h>

#include "in_window.h"

using namespace e2e;

class PageGenerations : public InWindow {};

namespace {

// A local command whose output names it, answered after `seconds`.
std::string slow_echo(const std::string& seconds, const std::string& name_expression) {
    return "window.__NORVANTA__.core.invoke('run_local_command', {command: 'sh', args: ['-c', 'sleep " + seconds +
           "; echo ' + " + name_expression + "]})";
}

bool start_agent(Program& program) {
    return program.invoke("start_local_agent_service")["ok"] == true &&
           program.invoke("run_local_command", {{"command", "true"}})["ok"] == true;
}

}  // namespace

TEST_F(PageGenerations, CallsOfALeavingPageReachNoOtherDocument) {
    use_own_agent_port(sandbox());
    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/welcome"));
    ASSERT_TRUE(start_agent(program)) << program.error_output();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string next = round % 2 == 0 ? "/terms" : "/welcome";
        // Calls before the navigation starts and, every few milliseconds, while the page leaves.
        ASSERT_TRUE(
            program.evaluate("(() => { window.__previousDocument = true; let n = 0;"
                             " for (let i = 0; i < 8; i++) " +
                             slow_echo("1", "'old-before-' + i") +
                             ".catch(() => {}); location.href = " + js_string(next) + "; setInterval(() => " +
                             slow_echo("1", "'old-leaving-' + n++") + ".catch(() => {}), 2); return true; })()"));
        ASSERT_TRUE(wait_for(
            program, "!window.__previousDocument && window.__NORVANTA__ && document.readyState === 'complete'"));
        // The new document watches its channel for anything of the old one, and makes 20 calls
        // of its own that are still running when the old page's answers come.
        auto own = program.evaluate(R"JS(
          (async () => {
            const t = qt.webChannelTransport;
            const handler = t.onmessage;
            window.__strays = [];
            t.onmessage = (m) => { if (String(m.data).includes('old-')) window.__strays.push(m.data); handler.call(t, m); };
            const calls = Array.from({ length: 20 }, (_, i) =>
              window.__NORVANTA__.core.invoke('run_local_command', { command: 'sh', args: ['-c', 'sleep 0.8; echo new-' + i] })
                .then((v) => JSON.stringify(v), (e) => 'rejected ' + JSON.stringify(e)));
            const texts = await Promise.all(calls);
            await new Promise((r) => setTimeout(r, 1500));
            return { texts, strays: window.__strays };
          })()
        )JS",
                                    60000);
        ASSERT_TRUE(own) << program.error_output();
        ASSERT_EQ((*own)["texts"].size(), 20u);
        for (int i = 0; i < 20; ++i) {
            const std::string text = (*own)["texts"][i].get<std::string>();
            EXPECT_NE(text.find("new-" + std::to_string(i) + "\\n"), std::string::npos) << i << ": " << text;
            EXPECT_EQ(text.find("old-"), std::string::npos) << i << ": " << text;
        }
        EXPECT_EQ((*own)["strays"], Json::array()) << "answers of the old document reached the new one";
    }
}

TEST_F(PageGenerations, APageWhoseNavigationWasStoppedGetsEveryAnswer) {
    use_own_agent_port(sandbox());
    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/welcome"));
    ASSERT_TRUE(start_agent(program)) << program.error_output();
    auto kept =
        program.evaluate("(async () => { window.__stays = true; const pending = [0, 1, 2].map((i) => " +
                             slow_echo("0.5", "'kept-' + i") +
                             ".then((v) => JSON.stringify(v), (e) => 'rejected ' + JSON.stringify(e)));"
                             " location.href = '/terms'; window.stop();"
                             " const late = " +
                             slow_echo("0.2", "'after-stop'") +
                             ".then((v) => JSON.stringify(v), (e) => 'rejected ' + JSON.stringify(e));"
                             " const timeout = new Promise((r) => setTimeout(() => r('no answer'), " +
                             std::to_string(scaled_ms(10000)) +
                             "));"
                             " return Promise.all([...pending, late].map((p) => Promise.race([p, timeout]))); })()",
                         30000);
    ASSERT_TRUE(kept && kept->is_array()) << program.error_output();
    ASSERT_EQ(kept->size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE((*kept)[i].get<std::string>().find("kept-" + std::to_string(i) + "\\n"), std::string::npos)
            << (*kept)[i];
    EXPECT_NE((*kept)[3].get<std::string>().find("after-stop\\n"), std::string::npos) << (*kept)[3];
    EXPECT_EQ(program.evaluate("window.__stays === true && location.pathname.startsWith('/welcome')"), Json(true));
}

// The engine hands a channel answer to whatever document is current when it arrives: an answer to
// a message the previous document sent, under that document's message number, settles no call of
// this one and breaks nothing.
TEST_F(PageGenerations, AnAnswerUnderAnotherDocumentsMessageNumberSettlesNoCallHere) {
    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/welcome"));
    auto outcome = program.evaluate(R"JS(
      (() => {
        const t = qt.webChannelTransport;
        const call = window.__NORVANTA__.core.invoke('greet', { name: 'Ada' }).then(String, (e) => 'rejected ' + e);
        // Before the real answer can come: answers to the first messages a document sends.
        let thrown = 0;
        for (let id = 0; id < 5000; id++) {
          const answer = { type: 10, id, data: { now: true, ok: true, json: '"an answer for another document"' } };
          try { t.onmessage({ data: JSON.stringify(answer) }); } catch (_) { thrown++; }
        }
        return call.then((greet) => ({ greet, thrown }));
      })()
    )JS");
    ASSERT_TRUE(outcome) << program.error_output();
    EXPECT_EQ(*outcome, (Json{{"greet", "Hello, Ada! Welcome to Norvanta!"}, {"thrown", 0}}));
    // The channel still works.
    EXPECT_EQ(program.invoke("greet", {{"name", "Bo"}}),
              (Json{{"ok", true}, {"value", "Hello, Bo! Welcome to Norvanta!"}}));
}
