// Commands of every kind called from the page in the program's own window: answered at once, on
// the serial worker, on the pool, with the agent service and the calendar mirror; and what the
// bridge refuses or keeps back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <sys/stat.h>

#include "in_window.h"

using namespace e2e;

class Bridge : public InWindow {};

namespace {

std::string js(const Json& value) { return norvanta::to_json_text(value); }

// Installs the bare channel client beside the page's own and lets the page API make the one call
// it copies its template from.
bool attach_raw_channel(Program& program) {
    if (program.evaluate(kRawChannelScript) != Json(true)) return false;
    if (program.invoke("greet", {{"name", "raw"}})["ok"] != Json(true)) return false;
    return program.evaluate("window.__raw.ready()") == Json(true);
}

std::string read_text(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

void write_private_file(const std::string& folder, const std::string& name, const std::string& text) {
    QDir().mkpath(QString::fromStdString(folder));
    chmod(folder.c_str(), 0700);
    QFile file(QString::fromStdString(folder + "/" + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.c_str());
}

// Moves the window to a static page of the app and waits until its interface has started and
// its own start-up calls are answered, so that the page makes no calls of its own while a test
// counts messages or compares addresses (the root page moves on to another page by itself).
std::string settle_on_static_page(Program& program) {
    if (!program.evaluate("location.href = 'norvanta-app://localhost/privacy/'; true")) return "navigation refused";
    std::string last;
    bool started = wait_until(
        [&] {
            auto state =
                program.evaluate("location.pathname + ' ' + (document.documentElement.dataset.norvantaStarted || '')");
            last = state ? state->dump() : "no answer";
            return state && *state == Json("/privacy 1");
        },
        30000);
    wait_until([] { return false; }, 1000);
    return started ? "" : "not started: " + last;
}

}  // namespace

TEST_F(Bridge, CommandsOfEveryKindAnswerInTheWindow) {
    Sandbox& sandbox = this->sandbox();
    const std::string calendars = sandbox.home() + "/.local/share/norvanta/calendars";
    write_private_file(calendars, "permission", "3");  // calendar access granted before
    use_own_agent_port(sandbox);
    ASSERT_TRUE(launch());
    Program& program = this->program();

    // Answered at once, on the GUI thread.
    EXPECT_EQ(program.invoke("greet", {{"name", "Ada"}}), invoke_result(true, "Hello, Ada! Welcome to Norvanta!"));

    // On the serial worker: a hotkey registration, and its event when it is dispatched.
    Json hotkey =
        program.invoke("register_local_hotkey",
                       {{"accelerator", "ctrl+shift+k"}, {"description", "Quick add"}, {"action", "quick-add"}});
    ASSERT_EQ(hotkey["ok"], true) << hotkey;
    EXPECT_EQ(hotkey["value"]["description"], "Quick add");
    auto event = program.evaluate(
        "new Promise(async resolve => {"
        "  await window.__NORVANTA__.event.listen('norvanta://local-hotkey', e => resolve(e.payload));"
        "  await window.__NORVANTA__.core.invoke('dispatch_local_hotkey', {accelerator: 'ctrl+shift+k'});"
        "})");
    ASSERT_TRUE(event && event->is_array() && event->size() == 1) << (event ? event->dump() : "no event");
    EXPECT_EQ((*event)[0]["id"], hotkey["value"]["id"]);
    EXPECT_EQ((*event)[0]["action"], "quick-add");

    // On the pool with the agent service down.
    Json status = program.invoke("get_local_agent_status");
    ASSERT_EQ(status["ok"], true) << status;
    EXPECT_TRUE(status["value"].is_object());
    EXPECT_EQ(program.invoke("list_local_skills"), invoke_result(true, Json::array()));

    // An argument error of an asynchronous command, from its task.
    EXPECT_EQ(program.invoke("run_local_command", {{"args", {"x"}}}),
              invoke_result(false,
                            "invalid args `command` for command `run_local_command`: command "
                            "run_local_command missing required key command"));

    // The agent service started from the page, a command with its output, the service stopped.
    Json started = program.invoke("start_local_agent_service");
    ASSERT_EQ(started["ok"], true) << started << program.error_output();
    EXPECT_GT(started["value"]["port"].get<int>(), 0);
    Json ran = program.invoke("run_local_command", {{"command", "echo"}, {"args", {"hello from the page"}}});
    ASSERT_EQ(ran["ok"], true) << ran;
    EXPECT_NE(ran["value"].dump().find("hello from the page"), std::string::npos) << ran;
    Json stopped = program.invoke("stop_local_agent_service");
    EXPECT_EQ(stopped["ok"], true) << stopped;

    // The calendar mirror: its permission and one sync into this test's own calendar file.
    EXPECT_EQ(program.invoke("plugin:calendar-mirror|get_permission_status"),
              invoke_result(true, Json{{"status", "granted"}}));
    Json synced =
        program.invoke("plugin:calendar-mirror|sync_snapshot", {{"payload",
                                                                 {{"events",
                                                                   {{{"id", "focus-1"},
                                                                     {"taskId", "task-1"},
                                                                     {"title", "Write the quarterly letter"},
                                                                     {"notes", "first draft"},
                                                                     {"startAt", "2026-12-15T09:00:00Z"},
                                                                     {"endAt", "2026-12-15T10:00:00Z"},
                                                                     {"deepLink", "norvanta://task/task-1"},
                                                                     {"updatedAt", "2026-12-14T08:00:00Z"}}}}}}});
    ASSERT_EQ(synced["ok"], true) << synced;
    EXPECT_EQ(synced["value"]["createdCount"], 1);
    const std::string file = calendars + "/" + synced["value"]["calendarId"].get<std::string>() + ".ics";
    EXPECT_NE(read_text(file).find("Write the quarterly letter"), std::string::npos) << file;
}

// Half of a surrogate pair in one text of a call's arguments is one unreadable character in that
// text, not the call: a snapshot whose title holds one, beside a title of blanks only, mirrors
// every event.
TEST_F(Bridge, ALoneSurrogateCostsOneCharacterNotTheCall) {
    Sandbox& sandbox = this->sandbox();
    const std::string calendars = sandbox.home() + "/.local/share/norvanta/calendars";
    write_private_file(calendars, "permission", "3");
    ASSERT_TRUE(launch());
    const Json synced = program()
                            .evaluate(
                                "(async () => { const event = (n, title) => ({ id: 'e' + n, taskId: 't' + n, "
                                "title, notes: '', startAt: '2026-12-15T0' + n + ':00:00Z', "
                                "endAt: '2026-12-15T0' + n + ':30:00Z', deepLink: 'norvanta://task/t' + n, "
                                "updatedAt: '' });"
                                " try { return { ok: true, value: await window.__NORVANTA__.core.invoke("
                                "'plugin:calendar-mirror|sync_snapshot', { payload: { events: ["
                                "event(1, 'Half \\ud800 pair'), event(2, '   '), event(3, 'Plain')] } }) }; }"
                                " catch (e) { return { ok: false, error: String(e && e.message || e) }; } })()")
                            .value_or(Json("evaluation failed"));
    ASSERT_EQ(synced.value("ok", false), true) << synced;
    EXPECT_EQ(synced["value"]["createdCount"], 3) << synced;
    const std::string file = calendars + "/" + synced["value"]["calendarId"].get<std::string>() + ".ics";
    const std::string text = read_text(file);
    EXPECT_NE(text.find("Half \xEF\xBF\xBD pair"), std::string::npos) << text;
    EXPECT_NE(text.find("Untitled task"), std::string::npos) << text;
    EXPECT_NE(text.find("Plain"), std::string::npos) << text;
}

TEST_F(Bridge, ConcurrentCallsEachGetTheirOwnAnswerOnce) {
    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_EQ(settle_on_static_page(program), "") << program.error_output();
    // 50 asynchronous calls at once, each with a value of its own that its answer names; the
    // wire is watched for how many answers arrive.
    auto answers = program.evaluate(R"JS(
      (async () => {
        const t = qt.webChannelTransport;
        const handler = t.onmessage;
        let answers = 0;
        t.onmessage = (message) => {
          const m = JSON.parse(message.data);
          if ((m.type === 10 && m.data && m.data.now === true) || (m.type === 1 && Array.isArray(m.args) && m.args.length === 4)) answers++;
          handler.call(t, message);
        };
        const calls = Array.from({ length: 50 }, (_, i) =>
          window.__NORVANTA__.core.invoke('run_local_command', { command: 'true', timeoutMs: 4294967296 + i })
            .then(v => 'resolved ' + v, e => String(e)));
        const texts = await Promise.all(calls);
        await new Promise(r => setTimeout(r, 500));
        t.onmessage = handler;
        return { texts, answers };
      })()
    )JS");
    ASSERT_TRUE(answers) << program.error_output();
    const Json& texts = (*answers)["texts"];
    ASSERT_EQ(texts.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        const std::string text = texts[i].get<std::string>();
        EXPECT_EQ(text.rfind("invalid args `timeoutMs` for command `run_local_command`: ", 0), 0u) << text;
        EXPECT_NE(text.find(std::to_string(4294967296LL + i)), std::string::npos) << i << ": " << text;
    }
    EXPECT_EQ((*answers)["answers"], 50);
}

TEST_F(Bridge, DeeplyNestedArgumentsAreRefusedAndTheProgramLives) {
    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(attach_raw_channel(program));
    // 300k levels (about 600 KB) where a module, a pooled command and the agent pass-through read
    // free JSON; the page itself could not even write such a value.
    struct Case {
        const char* command;
        const char* key;
    };
    for (const Case c :
         {Case{"plugin:os|locale", "x"}, Case{"run_local_command", "env"}, Case{"invoke_local_agent_rpc", "params"}}) {
        auto answer = program.evaluate(
            "(() => { const deep = '['.repeat(300000) + ']'.repeat(300000);"
            " return window.__raw.call(" +
            js(c.command) + ", '{\"command\":\"true\",\"method\":\"m\",\"" + c.key + "\":' + deep + '}'); })()");
        ASSERT_TRUE(answer) << c.command << program.error_output();
        EXPECT_EQ((*answer)["ok"], false) << c.command;
        EXPECT_EQ((*answer)["json"],
                  js(Json(std::string("invalid args for command `") + c.command + "`: nested deeper than 128 levels")))
            << c.command;
    }
    // 128 levels are fine.
    auto shallow =
        program.evaluate("window.__raw.call('plugin:os|locale', '{\"x\":' + '['.repeat(127) + ']'.repeat(127) + '}')");
    ASSERT_TRUE(shallow);
    EXPECT_EQ((*shallow)["ok"], true) << *shallow;
    EXPECT_TRUE(program.running());
    EXPECT_EQ(program.invoke("greet", {{"name", "Ada"}}), invoke_result(true, "Hello, Ada! Welcome to Norvanta!"));
}

TEST_F(Bridge, LinksAndScriptsCannotTakeTheWindowElsewhere) {
    ForeignSite site;
    // The refused address goes to the system's browser: here a program that does nothing.
    ASSERT_TRUE(launch({{}, {{"BROWSER", "true"}}}));
    Program& program = this->program();
    ASSERT_EQ(settle_on_static_page(program), "") << program.error_output();
    const std::string home = program.evaluate("location.href").value_or(Json("")).get<std::string>();
    for (const std::string how : {"location.href = " + js(site.url()),
                                  "(() => { const a = document.createElement('a'); a.href = " + js(site.url()) +
                                      "; document.body.appendChild(a); a.click(); })()",
                                  std::string("location.href = 'file:///etc/passwd'")}) {
        ASSERT_TRUE(program.evaluate(how + "; true")) << how;
        wait_until([] { return false; }, 1500);
        EXPECT_EQ(program.evaluate("location.href + ' ' + typeof window.__NORVANTA__"), Json(home + " object")) << how;
    }
    EXPECT_EQ(program.invoke("greet", {{"name", "Ada"}}), invoke_result(true, "Hello, Ada! Welcome to Norvanta!"));
}

TEST_F(Bridge, AForeignPageAfterNavigationGetsNoAnswerAndNoKey) {
    ForeignSite site;
    Sandbox& sandbox = this->sandbox();
    use_own_agent_port(sandbox);
    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(attach_raw_channel(program));
    auto templ = program.evaluate("window.__raw.template");
    ASSERT_TRUE(templ && templ->is_object());

    // A call still running when the document goes: its output must not follow to the next one.
    ASSERT_EQ(program.invoke("start_local_agent_service")["ok"], true) << program.error_output();
    ASSERT_EQ(program.invoke("run_local_command", {{"command", "true"}})["ok"], true);
    ASSERT_TRUE(program.evaluate(
        "window.__NORVANTA__.core.invoke('run_local_command', {command: 'sh', args: ['-c', 'sleep 2; echo "
        "secret-output']}); true"));
    // Loaded by the debugging port, the way only the program itself loads pages.
    ASSERT_TRUE(program.devtools("Page.navigate", Json{{"url", site.url()}}));
    ASSERT_TRUE(wait_until(
        [&] {
            auto here = program.evaluate("location.href", 5000);
            return here && *here == site.url();
        },
        30000));
    // The foreign document records everything that arrives on the channel.
    ASSERT_TRUE(
        program.evaluate("(() => { window.__seen = []; const t = window.qt && window.qt.webChannelTransport;"
                         " if (t) t.onmessage = (m) => window.__seen.push(m.data); return true; })()"));
    EXPECT_EQ(program.evaluate("typeof window.__NORVANTA__ + ' ' + typeof window.__NORVANTA_INTERNALS__ + ' ' + "
                               "typeof window.__NORVANTA_RUNTIME__"),
              Json("undefined undefined undefined"));

    // Even with the key copied from the app's page, a call of the foreign page is refused.
    Json call = *templ;
    call["args"] = Json::array({(*templ)["args"][0], "greet", "{\"name\":\"Ada\"}", 7});
    call["id"] = 4242;
    ASSERT_TRUE(program.evaluate("window.qt.webChannelTransport.send(" + js(js(call)) + "); true"));
    wait_until([] { return false; }, 4000);
    auto seen = program.evaluate("window.__seen");
    ASSERT_TRUE(seen && seen->is_array());
    std::string refusal;
    for (const auto& text : *seen) {
        const std::string message = text.get<std::string>();
        EXPECT_EQ(message.find("secret-output"), std::string::npos) << message;
        auto parsed = norvanta::parse_json(message);
        ASSERT_TRUE(parsed);
        EXPECT_NE((*parsed)["type"], 1) << "a signal reached the foreign page: " << message;
        if ((*parsed)["type"] == 10 && (*parsed)["id"] == 4242) refusal = (*parsed)["data"]["json"].get<std::string>();
    }
    EXPECT_EQ(refusal, js(Json("Command greet not allowed by ACL")));
}

TEST_F(Bridge, ALinkOfASecondLaunchWaitsForAListener) {
    Sandbox& sandbox = this->sandbox();
    ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "info"}}}));
    Program& first = program();
    // Every page of the interface listens for links; a plain file of the app (its page scripts,
    // no interface) does not.
    ASSERT_TRUE(
        first.evaluate("location.href = 'norvanta-app://localhost/worklets/pcm16-recorder-processor.js'; true"));
    ASSERT_TRUE(wait_until(
        [&] {
            auto state = first.evaluate("location.pathname + ' ' + typeof window.__NORVANTA__");
            return state && *state == Json("/worklets/pcm16-recorder-processor.js object");
        },
        20000));
    Finished second = run_to_end(sandbox, {"norvanta://task/42"}, {}, 60000);
    ASSERT_TRUE(second.exited);
    EXPECT_EQ(second.code, 0) << second.error_output;
    ASSERT_TRUE(wait_until(
        [&] { return first.error_output().find("forwarded 1 deep link(s) to existing instance") != std::string::npos; },
        20000));
    // Nobody listened when it came; the first listener gets it, once.
    auto received =
        first.evaluate("new Promise(resolve => window.__NORVANTA__.deepLink.onOpenUrl(urls => resolve(urls)))", 10000);
    EXPECT_EQ(received, Json::array({"norvanta://task/42"}));
    auto again = first.evaluate(
        "new Promise(resolve => { window.__NORVANTA__.deepLink.onOpenUrl(urls => resolve(urls));"
        " setTimeout(() => resolve('none'), 1000); })");
    EXPECT_EQ(again, Json("none"));
}
