// Registration, sign-in, a reload and sign-out in the program's own window against the
// development cloud service; the page's requests go through the native http module. The session
// outlives a program ended by its session, and writes go out once, with their CSRF token.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <signal.h>

#include <algorithm>
#include <map>
#include <vector>

#include "in_window.h"
#include "own_display.h"

using namespace e2e;

class Session : public InWindow {};

namespace {

std::string js(const Json& value) { return norvanta::to_json_text(value); }

// Waits until the page shows `path` with its interface started and a page title of `title`
// (or, with an empty title, any content).
bool shows(Program& program, const std::string& path, const std::string& title, int timeout_ms = 30000) {
    const std::string probe =
        "(() => { const h = document.querySelector('[data-testid=page-title]');"
        " return location.pathname.replace(/\\/$/, '') + '|' + (h ? h.textContent.trim() : ''); })()";
    std::string text;
    bool shown = wait_until(
        [&] {
            auto seen = program.evaluate(probe, 5000);
            if (!seen || !seen->is_string()) return false;
            text = seen->get<std::string>();
            const std::string want_path = path + "|";
            return text.rfind(want_path, 0) == 0 && (title.empty() || text.substr(want_path.size()) == title);
        },
        timeout_ms);
    if (!shown) {
        auto where = program.evaluate(
            "location.href + ' started=' + document.documentElement.dataset.norvantaStarted + ' ' + "
            "(document.body ? document.body.innerText.slice(0, 200) : '')");
        ADD_FAILURE() << "the page shows \"" << text << "\", not " << path << " " << title << ": "
                      << (where ? where->dump() : "?");
    }
    return shown;
}

// Fills the form's inputs the way typing does and submits it with its button, once the page's
// interface has started (the root component marks its first commit on <html>) and has taken over
// the form's elements.
bool fill_and_submit(Program& program, const Json& fields, const std::string& submit_test_id) {
    const std::string script =
        "(() => { if (document.documentElement.dataset.norvantaStarted !== '1') return 'not started';"
        " const live = (el) => el && Object.keys(el).some(k => k.startsWith('__reactProps'));"
        " const fields = " +
        js(fields) +
        ";"
        " const button = document.querySelector('[data-testid=" +
        submit_test_id +
        "]');"
        " if (!live(button) || !Object.keys(fields).every(s => live(document.querySelector(s)))) return 'not ready';"
        " const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
        " for (const [selector, value] of Object.entries(fields)) {"
        "   const input = document.querySelector(selector);"
        "   setter.call(input, value); input.dispatchEvent(new Event('input', { bubbles: true })); }"
        " button.click(); return 'sent'; })()";
    Json result;
    bool sent = wait_until(
        [&] {
            result = program.evaluate(script, 5000).value_or(Json(nullptr));
            return result == "sent";
        },
        30000);
    if (!sent) ADD_FAILURE() << "the form was not sent: " << result.dump();
    return sent;
}

// Signs out through the http module: the CSRF token first, then the sign-out request. The page
// itself notices the ended session as soon as one of its own requests gets a 401 and leaves for
// the sign-in form, which would end this evaluation half-way; its login redirect is held here
// (the test goes to a guarded page itself next and checks that redirect there).
Json sign_out(Program& program) {
    return program
        .evaluate("(async () => { const api = 'http://127.0.0.1:" + std::to_string(kCloudPort) +
                  "/api/v1';"
                  " window.__NORVANTA_REDIRECT_TO_LOGIN__ = () => {};"
                  " const http = window.__NORVANTA__.http;"
                  " const csrf = await (await http.fetch(api + '/auth/csrf')).json();"
                  " const out = await http.fetch(api + '/auth/logout', { method: 'POST',"
                  "   headers: { 'X-CSRF-Token': csrf.csrf_token } });"
                  " const me = await http.fetch(api + '/auth/me');"
                  " return { logout: out.status, me: me.status }; })().catch(e => 'sign-out failed: ' + e)")
        .value_or(Json(nullptr));
}

// The status of the session probe, sent through the http module once the page's API is there.
Json session_status(Program& program) {
    Json status;
    wait_until(
        [&] {
            status = program
                         .evaluate(
                             "window.__NORVANTA__ && window.__NORVANTA__.http ? window.__NORVANTA__.http.fetch("
                             "'http://127.0.0.1:" +
                             std::to_string(kCloudPort) + "/api/v1/auth/me').then(r => r.status, String) : null")
                         .value_or(Json(nullptr));
            return !status.is_null();
        },
        20000);
    return status;
}

// Ends the program as the desktop session does (SIGTERM, as its tray item "quit" ends it) and
// checks that it wound down cleanly, with what the web profile keeps written to disk.
void end_by_sigterm(Program& program) {
    ASSERT_EQ(::kill(pid_t(program.pid()), SIGTERM), 0);
    ASSERT_TRUE(program.wait_for_exit(30000)) << program.error_output();
    EXPECT_EQ(program.exit_code(), 0) << program.error_output();
    EXPECT_EQ(program.error_output().find("crashed"), std::string::npos) << program.error_output();
    EXPECT_EQ(program.error_output().find("were not written"), std::string::npos) << program.error_output();
}

void go_to(Program& program, const std::string& path) {
    program.devtools("Page.navigate", Json{{"url", "norvanta-app://localhost" + path}});
}

}  // namespace

TEST_F(Session, RegisterSignInReloadAndSignOutInTheWindow) {
    ASSERT_TRUE(start_cloud());
    ASSERT_TRUE(launch());
    Program& program = this->program();
    const std::string email = "window-" + std::to_string(QRandomGenerator::global()->generate64()) + "@example.test";
    const std::string password = "calm-pace-42";

    // A new account goes on to onboarding, signed in.
    go_to(program, "/register/");
    ASSERT_TRUE(fill_and_submit(program,
                                {{"#register-name", "Window Person"},
                                 {"#register-email", email},
                                 {"#register-password", password},
                                 {"#register-confirm", password}},
                                "register-submit"))
        << program.error_output();
    ASSERT_TRUE(shows(program, "/onboarding", "")) << program.error_output();
    EXPECT_EQ(session_status(program), 200);

    // Signed out, a signed-in page sends the visitor to the sign-in form.
    EXPECT_EQ(sign_out(program), (Json{{"logout", 204}, {"me", 401}}));
    go_to(program, "/today/");
    ASSERT_TRUE(shows(program, "/login", ""));

    ASSERT_TRUE(fill_and_submit(program, {{"#login-email", email}, {"#login-password", password}}, "login-submit"));
    ASSERT_TRUE(shows(program, "/onboarding", "")) << program.error_output();
    EXPECT_EQ(session_status(program), 200);
    // The password never went into the address.
    EXPECT_EQ(program.evaluate("location.search"), Json(""));

    // The session holds after a reload.
    ASSERT_TRUE(program.devtools("Page.reload", Json::object()));
    ASSERT_TRUE(shows(program, "/onboarding", ""));
    EXPECT_EQ(session_status(program), 200);

    EXPECT_EQ(sign_out(program), (Json{{"logout", 204}, {"me", 401}}));
    go_to(program, "/today/");
    EXPECT_TRUE(shows(program, "/login", ""));
}

TEST_F(Session, EveryConcurrentRequestOfThePageGetsItsResponse) {
    ASSERT_TRUE(start_cloud());
    ASSERT_TRUE(launch());
    Program& program = this->program();
    // Loopback answers often finish before the page asks for their head; each must still arrive.
    auto statuses = program.evaluate(
        "(async () => { const api = 'http://127.0.0.1:" + std::to_string(kCloudPort) +
            "/api/v1';"
            " const one = (path) => Promise.race([new Promise(r => setTimeout(() => r('no answer'), " +
            std::to_string(scaled_ms(10000)) +
            ")),"
            "   window.__NORVANTA__.http.fetch(api + path).then(async (res) => { await res.text(); return res.status; "
            "}, String)]);"
            " const all = [];"
            " for (let round = 0; round < 3; round++)"
            "   all.push(...(await Promise.all(Array.from({ length: 16 }, (_, i) => one(i % 2 ? '/auth/me' : "
            "'/auth/csrf')))));"
            " return all; })()",
        60000);
    ASSERT_TRUE(statuses && statuses->size() == 48) << (statuses ? statuses->dump() : "no result");
    for (std::size_t i = 0; i < statuses->size(); ++i) EXPECT_EQ((*statuses)[i], i % 2 ? 401 : 200) << i;
}

TEST_F(Session, StaysSignedInWhenTheProgramIsEndedBySigterm) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-restart");
    ASSERT_TRUE(seed(Json{{"users", Json::array({seed_account(email, "en-US")})}}));
    // Ended right after signing in: the session's cookie is written while the program winds down,
    // however busy the machine is.
    ASSERT_TRUE(launch_signed_in(email));
    ASSERT_NO_FATAL_FAILURE(end_by_sigterm(program()));
    // Started again on the same folders, the first page finds the session and goes on to the day.
    ASSERT_TRUE(launch());
    Program& second = program();
    EXPECT_TRUE(page_true(second, "location.pathname.replace(/\\/$/, '') === '/today'", 30000))
        << page_path(second) << " " << second.error_output();
}

TEST_F(Session, StaysSignedOutWhenTheProgramIsEndedBySigtermRightAfterSigningOut) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-sign-out");
    ASSERT_TRUE(seed(Json{{"users", Json::array({seed_account(email, "en-US")})}}));
    ASSERT_TRUE(launch_signed_in(email));
    ASSERT_NO_FATAL_FAILURE(end_by_sigterm(program()));
    // The stored session is ended and the program with it: the removal reaches the disk too.
    ASSERT_TRUE(launch());
    ASSERT_EQ(session_status(program()), 200) << program().error_output();
    ASSERT_EQ(sign_out(program()), (Json{{"logout", 204}, {"me", 401}}));
    ASSERT_NO_FATAL_FAILURE(end_by_sigterm(program()));
    ASSERT_TRUE(launch());
    EXPECT_EQ(session_status(program()), 401) << program().error_output();
}

TEST_F(Session, WritesFromTheWindowCarryTheirCsrfTokenTheFirstTime) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-csrf");
    auto seeded = seed(
        Json{{"users", Json::array({seed_account(email, "en-US")})},
             {"tasks",
              Json::array(
                  {{{"user", email}, {"title", "Water the plants"}, {"must_do_today", true}, {"status", "active"}}})}},
        "tasks");
    ASSERT_TRUE(seeded);
    const std::string row = "[data-testid=timeline-row][data-task-id=" + js_string(seeded_id(*seeded, "tasks")) + "]";
    ASSERT_TRUE(control("DELETE", "/requests"));

    ASSERT_TRUE(launch_signed_in(email));
    Program& program = this->program();
    // One more write: the task completed from its row menu.
    ASSERT_TRUE(click_when_there(program, row + " [data-testid=row-menu-button]")) << program.error_output();
    ASSERT_TRUE(click_when_there(program, "[data-testid=row-complete]"));
    ASSERT_TRUE(
        page_true(program, "document.querySelector(" + js_string(row) + ")?.dataset.kind === 'completed'", 30000))
        << program.error_output();

    // Each write went out once and was taken; no token had to be fetched.
    auto log = control("GET", "/requests");
    ASSERT_TRUE(log && log->contains("requests"));
    std::vector<std::string> writes;
    int token_requests = 0;
    for (const auto& r : (*log)["requests"]) {
        const std::string method = r.value("method", ""), path = r.value("path", "");
        const int status = r.value("status", 0);
        if (path.find("/auth/csrf") != std::string::npos) ++token_requests;
        if (method != "GET" && method != "HEAD" && method != "OPTIONS")
            writes.push_back(method + " " + path + " " + std::to_string(status));
    }
    EXPECT_EQ(token_requests, 0) << log->dump();
    ASSERT_GE(writes.size(), 2u) << log->dump();
    EXPECT_EQ(writes.front(), "POST /api/v1/auth/login 200") << log->dump();
    for (const auto& w : writes) EXPECT_EQ(w.find(" 403"), std::string::npos) << log->dump();
    std::vector<std::string> sorted = writes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << log->dump();
}

class SessionOnOwnDisplay : public InWindow {
protected:
    OwnDisplay display_;
};

// A start with a stored session asks the service for each thing once: the window shows after the
// page's first effects, and its show and first focus (which a window manager may give a moment
// later) are the start, not a return to the window: what the page reads again when the person
// comes back is not read twice. Going to another program and back reads it again.
TEST_F(SessionOnOwnDisplay, AStartReadsEachThingOnce) {
    ASSERT_TRUE(display_.ok());
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-start-reads");
    ASSERT_TRUE(seed(Json{{"users", Json::array({seed_account(email, "en-US")})}}));
    ASSERT_TRUE(launch_signed_in(email, "en-US", {{}, {display_.env_entry()}}));
    ASSERT_NO_FATAL_FAILURE(end_by_sigterm(program()));
    ASSERT_TRUE(control("DELETE", "/requests"));
    ASSERT_TRUE(launch({{}, {display_.env_entry()}}));
    Program& second = program();
    ASSERT_TRUE(page_true(second,
                          "location.pathname.replace(/\\/$/, '') === '/today' && "
                          "document.documentElement.dataset.norvantaStarted === '1' && "
                          "document.visibilityState === 'visible'",
                          30000))
        << page_path(second) << " " << second.error_output();
    const auto reads = [] {
        std::map<std::string, int> counts;
        if (auto log = control("GET", "/requests"))
            for (const auto& entry : (*log)["requests"])
                ++counts[entry["method"].get<std::string>() + " " + entry["path"].get<std::string>() +
                         entry["query"].get<std::string>()];
        return counts;
    };
    // The notification list is read at start and again on each return to the window.
    const std::string list = "GET /api/v1/notifications?limit=5";
    ASSERT_TRUE(wait_until([&] { return reads()[list] > 0; }, 30000));
    // The window's first focus, given late.
    ASSERT_TRUE(display_.focus_window());
    ASSERT_TRUE(page_true(second, "document.hasFocus()", 15000));
    wait_until([] { return false; }, 2000);
    // The preferences are read for the window's frame as it starts and for the Today page with its
    // data: one request when the second read starts while the first is on its way, which depends
    // on the service's pace.
    const std::string preferences = "GET /api/v1/settings/preferences";
    for (const auto& [read, count] : reads()) {
        if (read == preferences) EXPECT_LE(count, 2) << read;
        else EXPECT_EQ(count, 1) << read;
    }
    // Away to another program and back: a return.
    ASSERT_TRUE(display_.unfocus_window());
    ASSERT_TRUE(page_true(second, "!document.hasFocus()", 15000));
    ASSERT_TRUE(display_.focus_window());
    EXPECT_TRUE(wait_until([&] { return reads()[list] == 2; }, 15000)) << reads()[list];
}
